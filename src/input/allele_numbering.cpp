#include "input/allele_numbering.h"

#include <new>

#include "base/kill.h"

namespace veltro {
namespace {

// Codes searched one by one before a locus gets its lookup table.
constexpr std::size_t kShortSearch = 16;

int NumberCode(std::vector<int>& codes, std::unique_ptr<std::unordered_map<int, int>>& index, int code) {
  if (index == nullptr) {
    for (std::size_t a = 0; a < codes.size(); ++a) {
      if (codes[a] == code) return static_cast<int>(a);
    }
    codes.push_back(code);
    if (codes.size() > kShortSearch) {
      index = std::make_unique<std::unordered_map<int, int>>();
      for (std::size_t a = 0; a < codes.size(); ++a) index->emplace(codes[a], static_cast<int>(a));
    }
    return static_cast<int>(codes.size() - 1);
  }
  const auto [entry, isNew] = index->try_emplace(code, static_cast<int>(codes.size()));
  if (isNew) codes.push_back(code);
  return entry->second;
}

}  // namespace

void AlleleNumbering::Reset(int loci) {
  loci_.clear();
  try {
    loci_.resize(static_cast<std::size_t>(loci > 0 ? loci : 0));
  } catch (const std::bad_alloc&) {
    OutOfMemory();
  }
}

int AlleleNumbering::IndexOf(int l, int code) {
  Locus& locus = loci_[static_cast<std::size_t>(l)];
  try {
    return NumberCode(locus.codes, locus.index, code);
  } catch (const std::bad_alloc&) {
    OutOfMemory();
  }
}

int AlleleNumbering::FindIndexed(const Locus& locus, int code) {
  const auto entry = locus.index->find(code);
  return entry == locus.index->end() ? -1 : entry->second;
}

}  // namespace veltro

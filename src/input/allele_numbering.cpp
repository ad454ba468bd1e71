#include "input/allele_numbering.h"

#include <new>

#include "base/arrays.h"
#include "base/kill.h"

namespace veltro {
namespace {

// Codes searched one by one before a locus gets its lookup table.
constexpr std::size_t kShortSearch = 16;

// Gives a code the locus's next index; the locus gets its lookup table once
// it has more codes than a short search handles well.
int Append(std::vector<int>& codes, std::unique_ptr<std::unordered_map<int, int>>& index, int code) {
  codes.push_back(code);
  const int added = static_cast<int>(codes.size() - 1);
  if (index != nullptr) {
    index->emplace(code, added);
  } else if (codes.size() > kShortSearch) {
    index = std::make_unique<std::unordered_map<int, int>>();
    for (std::size_t a = 0; a < codes.size(); ++a) index->emplace(codes[a], static_cast<int>(a));
  }
  return added;
}

}  // namespace

std::int64_t AlleleNumbering::LeastBytes(std::int64_t loci) {
  // The C library's smallest block holds two codes, and the one-code block
  // it replaces is given back.
  constexpr std::int64_t kSmallestBlock = 32;
  return CountOf({loci, static_cast<std::int64_t>(sizeof(Locus)) + 2 * kSmallestBlock});
}

void AlleleNumbering::Reset(int loci) {
  loci_.clear();
  try {
    loci_.resize(static_cast<std::size_t>(loci > 0 ? loci : 0));
  } catch (const std::bad_alloc&) {
    OutOfMemory();
  }
}

int AlleleNumbering::IndexOf(int l, int code) {
  const int found = Find(l, code);
  if (found >= 0) return found;
  Locus& locus = loci_[static_cast<std::size_t>(l)];
  try {
    return Append(locus.codes, locus.index, code);
  } catch (const std::bad_alloc&) {
    OutOfMemory();
  }
}

int AlleleNumbering::FindIndexed(const Locus& locus, int code) {
  const auto entry = locus.index->find(code);
  return entry == locus.index->end() ? -1 : entry->second;
}

}  // namespace veltro

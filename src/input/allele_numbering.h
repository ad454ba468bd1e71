// The allele codes of each locus as the data file is read: a code gets the
// next index of its locus the first time it is met. The reader meets a
// locus's copies individual by individual in file order, copy 0 first, in
// both row forms, so the indices are those of first occurrence in that order.
#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

namespace veltro {

class AlleleNumbering {
 public:
  // Starts over with `loci` loci and no codes.
  void Reset(int loci);

  // The index of code at locus l, numbering it next when it is new. Running
  // out of memory ends the run through OutOfMemory.
  int IndexOf(int l, int code);

  // The index of code at locus l, or -1 when it has none yet. Only reads,
  // so that several threads may look codes up at once.
  int Find(int l, int code) const {
    const Locus& locus = loci_[static_cast<std::size_t>(l)];
    if (locus.index != nullptr) return FindIndexed(locus, code);
    for (std::size_t a = 0; a < locus.codes.size(); ++a) {
      if (locus.codes[a] == code) return static_cast<int>(a);
    }
    return -1;
  }

  // The bytes a numbering of loci loci holds at most while each has two
  // codes, the fewest of a polymorphic locus (its codes' vector as it grows
  // from one to two).
  static std::int64_t LeastBytes(std::int64_t loci);

  int Loci() const { return static_cast<int>(loci_.size()); }
  // Distinct codes numbered at locus l.
  int Count(int l) const { return static_cast<int>(loci_[static_cast<std::size_t>(l)].codes.size()); }
  // The codes numbered at locus l, by index.
  const std::vector<int>& Codes(int l) const { return loci_[static_cast<std::size_t>(l)].codes; }
  // The code of index a (below Count(l)) at locus l.
  int CodeOf(int l, int a) const { return loci_[static_cast<std::size_t>(l)].codes[static_cast<std::size_t>(a)]; }

 private:
  struct Locus {
    std::vector<int> codes;  // by index
    // Code -> index, made once the locus has more codes than a short search
    // through `codes` handles well.
    std::unique_ptr<std::unordered_map<int, int>> index;
  };
  static int FindIndexed(const Locus& locus, int code);

  std::vector<Locus> loci_;
};

}  // namespace veltro

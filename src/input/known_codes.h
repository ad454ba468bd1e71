// The first allele codes of every locus, copied from the numbering into one
// flat table for readers that look codes up on several threads or at every
// entry of a row.
#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

#include "input/allele_numbering.h"

namespace veltro {

// The first codes of every locus in one flat table, copied from the
// numbering: the rows run through the loci in order, so these lookups stream
// through memory instead of visiting each locus's own list.
class KnownCodes {
 public:
  static constexpr int kKept = 4;  // codes per locus kept here; the numbering has the rest

  void CopyFrom(const AlleleNumbering& numbering) {
    const std::size_t loci = static_cast<std::size_t>(numbering.Loci());
    codes_.resize(loci * kKept);
    counts_.resize(loci);
    for (int l = 0; l < numbering.Loci(); ++l) CopyLocus(numbering, l);
  }

  // Copies locus l (below the loci of the last CopyFrom) again, after the
  // numbering numbered a code there.
  void CopyLocus(const AlleleNumbering& numbering, int l) {
    const std::size_t at = static_cast<std::size_t>(l);
    const int count = numbering.Count(l);
    counts_[at] = count;
    for (int a = 0; a < std::min(count, kKept); ++a) {
      codes_[at * kKept + static_cast<std::size_t>(a)] = numbering.CodeOf(l, a);
    }
  }

  // The table's arrays by pointer, to be held in a local: the pointers then
  // stay in registers while the reader stores bytes.
  struct Lookup {
    const int* codes;
    const int* counts;
    const AlleleNumbering* numbering;

    // As numbering.Find.
    int Find(int l, int code) const {
      const std::size_t at = static_cast<std::size_t>(l);
      const int count = counts[at];
      const int* const first = codes + at * kKept;
      if (count <= 2) {
        // Most loci: without a branch on the code, which is as good as random.
        int index = count > 1 && first[1] == code ? 1 : -1;
        index = count > 0 && first[0] == code ? 0 : index;
        return index;
      }
      for (int a = 0; a < std::min(count, kKept); ++a) {
        if (first[a] == code) return a;
      }
      return count > kKept ? numbering->Find(l, code) : -1;
    }
  };

  Lookup LookupIn(const AlleleNumbering& numbering) const { return {codes_.data(), counts_.data(), &numbering}; }

 private:
  std::vector<int> codes_;   // locus * kKept + index
  std::vector<int> counts_;  // per locus: the numbering's count
};

}  // namespace veltro

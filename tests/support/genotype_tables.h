// Genotype tables for tests, from allele indices laid out at GenotypeIndex.
#pragma once

#include <cstddef>
#include <vector>

#include "base/arrays.h"
#include "base/genotype_table.h"
#include "input/allele_numbering.h"

namespace veltro::testing_support {

// The table of the given copies: a copy is missing where its value is
// `missing`, else holds its value as the allele index.
inline GenotypeTable TableOf(const std::vector<int>& copies, int missing) {
  GenotypeTable table;
  table.TryAssignMissing(static_cast<std::int64_t>(copies.size()));
  for (std::size_t at = 0; at < copies.size(); ++at) {
    if (copies[at] != missing) table.SetAllele(at, copies[at]);
  }
  return table;
}

// The table and numbering the reader makes of file codes laid out at
// GenotypeIndex: each locus's codes numbered individual by individual, copy 0
// first; a copy whose code is settings.MISSING is missing.
inline void NumberFileCodes(const Settings& s, const std::vector<int>& codes, GenotypeTable& table,
                            AlleleNumbering& numbering) {
  table.TryAssignMissing(static_cast<std::int64_t>(codes.size()));
  numbering.Reset(s.NUMLOCI);
  for (int n = 0; n < s.NUMINDS; ++n) {
    for (int line = 0; line < s.LINES; ++line) {
      for (int l = 0; l < s.NUMLOCI; ++l) {
        const std::size_t at = GenotypeIndex(s, n, line, l);
        if (codes[at] != s.MISSING) table.SetAllele(at, numbering.IndexOf(l, codes[at]));
      }
    }
  }
}

}  // namespace veltro::testing_support

// Allele counting and recoding. Data-file allele codes are arbitrary integers;
// the model works with allele indices 0..k-1 per locus, numbered while the
// file is read in the order in which the codes first occur (individuals in
// file order, then copies 0..LINES-1; input/allele_numbering.h). Translation
// row l keeps the file code of every index of locus l.
#include <algorithm>
#include <cstdint>
#include <cstdio>

#include "base/kill.h"
#include "input/datain.h"

namespace veltro {

namespace {

// The missing code from here on: moved out of the range of allele indices
// when the file's code lies inside it, so an index never reads as missing.
int RecodedMissing(const Settings& s) {
  return (s.MISSING >= 0 && s.MISSING < s.MAXALLELES) ? -9 : s.MISSING;
}

}  // namespace

int FindMaxAlleles(const Settings& s, const AlleleNumbering& numbering) {
  std::int64_t smallest = CountOf({s.LINES, s.NUMINDS});
  int largest = 0;
  std::int64_t total = 0;
  for (int l = 0; l < s.NUMLOCI; ++l) {
    const int count = numbering.Count(l);
    smallest = std::min<std::int64_t>(smallest, count);
    largest = std::max(largest, count);
    total += count;
  }
  std::printf("Number of alleles per locus: min=%2lld; ave=%2.1f; max=%2d\n", static_cast<long long>(smallest),
              static_cast<double>(total) / static_cast<double>(s.NUMLOCI), largest);
  return largest;
}

int CountAlleles(const Settings& s, const AlleleNumbering& numbering, AlleleCoding& coding) {
  int maxk = 0;
  for (int l = 0; l < s.NUMLOCI; ++l) {
    const int k = numbering.Count(l);
    // A count beyond MAXALLELES is caught by the guard below; its codes are
    // not written outside the locus's row.
    for (int a = 0; a < std::min(k, s.MAXALLELES); ++a) {
      coding.Translation[AlleleIndex(s, l, a)] = numbering.CodeOf(l, a);
    }
    coding.NumAlleles[static_cast<std::size_t>(l)] = k;
    maxk = std::max(maxk, k);
  }
  if (maxk > s.MAXALLELES) {
    std::printf("maxk = %d, MAXALLELES = %d\n", maxk, s.MAXALLELES);
    std::printf("Program error in function CountAlleles\n");
    Kill();
  }
  return RecodedMissing(s);
}

}  // namespace veltro

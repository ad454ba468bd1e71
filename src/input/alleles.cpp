// Allele counting and recoding. Data-file allele codes are arbitrary integers;
// the model works with allele indices 0..k-1 per locus, numbered in the order
// in which the codes first occur (individuals in file order, then copies
// 0..LINES-1). Translation row l keeps the file code of every index of locus l.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <new>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "base/kill.h"
#include "input/datain.h"

namespace veltro {

namespace {

// The missing code from here on: moved out of the range of allele indices
// when the file's code lies inside it, so an index never reads as missing.
int RecodedMissing(const Settings& s) {
  return (s.MISSING >= 0 && s.MISSING < s.MAXALLELES) ? -9 : s.MISSING;
}

// The scratch lists grow with the distinct codes; running out of memory
// there ends the run like any other failed allocation.
void InsertOrDie(std::unordered_set<int>& set, int code) {
  try {
    set.insert(code);
  } catch (const std::bad_alloc&) {
    OutOfMemory();
  }
}

std::pair<std::unordered_map<int, int>::iterator, bool> EmplaceOrDie(std::unordered_map<int, int>& map,
                                                                    int code, int index) {
  try {
    return map.try_emplace(code, index);
  } catch (const std::bad_alloc&) {
    OutOfMemory();
  }
}

}  // namespace

int FindMaxAlleles(const Settings& s, const std::vector<int>& Genotypes) {
  // Only the count matters here, so a set replaces the list search; the count
  // is the same as the first-occurrence numbering of CountAlleles gives.
  std::unordered_set<int> seen;
  std::int64_t smallest = CountOf({s.LINES, s.NUMINDS});
  int largest = 0;
  std::int64_t total = 0;
  for (int l = 0; l < s.NUMLOCI; ++l) {
    seen.clear();
    for (int n = 0; n < s.NUMINDS; ++n) {
      for (int line = 0; line < s.LINES; ++line) {
        const int code = Genotypes[GenotypeIndex(s, n, line, l)];
        if (code != s.MISSING) InsertOrDie(seen, code);
      }
    }
    const int count = static_cast<int>(seen.size());
    smallest = std::min<std::int64_t>(smallest, count);
    largest = std::max(largest, count);
    total += count;
  }
  std::printf("Number of alleles per locus: min=%2lld; ave=%2.1f; max=%2d\n", static_cast<long long>(smallest),
              static_cast<double>(total) / static_cast<double>(s.NUMLOCI), largest);
  return largest;
}

int CountAlleles(const Settings& s, std::vector<int>& Genotypes, AlleleCoding& coding) {
  const int recoded_missing = RecodedMissing(s);
  // Code -> index of the locus in progress, so that a locus with many
  // distinct codes costs no quadratic search.
  std::unordered_map<int, int> index_of;
  int maxk = 0;
  for (int l = 0; l < s.NUMLOCI; ++l) {
    index_of.clear();
    int k = 0;
    for (int n = 0; n < s.NUMINDS; ++n) {
      for (int line = 0; line < s.LINES; ++line) {
        int& code = Genotypes[GenotypeIndex(s, n, line, l)];
        if (code == s.MISSING) {
          code = recoded_missing;
          continue;
        }
        const auto [entry, is_new] = EmplaceOrDie(index_of, code, k);
        if (is_new) {
          // A count beyond MAXALLELES is caught by the guard below; its
          // codes are not written outside the locus's row.
          if (k < s.MAXALLELES) {
            coding.Translation[AlleleIndex(s, l, k)] = code;
          }
          ++k;
        }
        code = entry->second;
      }
    }
    coding.NumAlleles[static_cast<std::size_t>(l)] = k;
    maxk = std::max(maxk, k);
  }
  if (maxk > s.MAXALLELES) {
    std::printf("maxk = %d, MAXALLELES = %d\n", maxk, s.MAXALLELES);
    std::printf("Program error in function CountAlleles\n");
    Kill();
  }
  return recoded_missing;
}

}  // namespace veltro

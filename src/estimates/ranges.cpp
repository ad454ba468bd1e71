/*
 * Checks the values of an estimates file before the reader stores them. EstimatesOutOfRange walks
 * the flat list by rate, proportions and loci, and collects every offender instead of stopping at
 * the first; ReadEstimates refuses the file when that list is not empty. StoreFrequencies also
 * uses FrequencyPosition, so the value checked for an allele is the one stored.
 */
#include "estimates/ranges.h"

namespace veltro {
namespace {

// NaN fails both comparisons and so counts as outside; testing for "below or above" instead would
// let it through.
bool Within(double value, double low, double high) { return value >= low && value <= high; }

}  // namespace

bool RateInRange(double rate) { return Within(rate, 0.0, kLargestRate); }

std::size_t FrequencyPosition(const Settings& settings, const AlleleCoding& coding,
                              const std::vector<int>& rowOfAllele, std::size_t first, int l, int k, int a) {
  const int alleles = coding.NumAlleles[static_cast<std::size_t>(l)];
  const int row =
      rowOfAllele.empty() ? a : rowOfAllele[AlleleIndex(settings, l, a)];
  // With 3 alleles and first = 11, population 1 and row 2 give 11 + 3 + 2 = 16.
  return first + static_cast<std::size_t>(k) * static_cast<std::size_t>(alleles) + static_cast<std::size_t>(row);
}

std::vector<OutOfRange> EstimatesOutOfRange(const Settings& settings, const AlleleCoding& coding,
                                            const std::vector<float>& values, const std::vector<int>& rowOfAllele) {
  std::vector<OutOfRange> found;
  if (!RateInRange(values[0])) found.push_back({"the rate", values[0], "between 0 and 1000000"});
  std::size_t next = 1;
  const int perIndividual = ProportionsPerIndividual(settings);
  for (int i = 0; i < settings.NUMINDS; ++i) {
    // next advances in the loop header, so continue still moves it; it ends on the first
    // frequency.
    for (int k = 0; k < perIndividual; ++k, ++next) {
      if (Within(values[next], 0.0, 1.0)) continue;
      const std::string population = perIndividual == 1 ? "" : " in population " + std::to_string(k + 1);
      found.push_back({"the ancestry proportion of individual " + std::to_string(i + 1) + population, values[next],
                       "between 0 and 1"});
    }
  }
  for (int l = 0; l < settings.NUMLOCI; ++l) {
    const int alleles = coding.NumAlleles[static_cast<std::size_t>(l)];
    for (int k = 0; k < settings.MAXPOPS; ++k) {
      for (int a = 0; a < alleles; ++a) {
        const float value = values[FrequencyPosition(settings, coding, rowOfAllele, next, l, k, a)];
        if (Within(value, 0.0, 1.0)) continue;
        const int code = coding.Translation[AlleleIndex(settings, l, a)];
        found.push_back({"the frequency of allele " + std::to_string(code) + " at locus " + std::to_string(l + 1) +
                             " in population " + std::to_string(k + 1),
                         value, "between 0 and 1"});
      }
    }
    // next stays at the locus's start until all its populations are checked.
    next += static_cast<std::size_t>(settings.MAXPOPS) * static_cast<std::size_t>(alleles);
  }
  return found;
}

}  // namespace veltro

// The valid ranges of the estimates, checked on the values of an estimates
// file before any of them is used.
#pragma once

#include <string>
#include <vector>

#include "base/arrays.h"
#include "base/settings.h"

namespace veltro {

// Largest rate accepted. The rate counts crossovers of ancestry per Morgan,
// about the generations since admixture; values far beyond a few thousand
// only reach this bound through a broken results file.
inline constexpr double kLargestRate = 1e6;

// Whether a rate lies in its range, 0 to kLargestRate (NaN does not).
bool RateInRange(double rate);

// One value outside its range.
struct OutOfRange {
  std::string what;   // "the rate", "the ancestry proportion of individual 3", ...
  double value;       // as read (single precision, widened)
  std::string range;  // "between 0 and 1000000", "between 0 and 1"
};

// Proportions per individual in an estimates file: for two populations the
// first alone (the second is 1 minus it), for more one per population.
inline int ProportionsPerIndividual(const Settings& settings) { return settings.MAXPOPS > 2 ? settings.MAXPOPS : 1; }

// The values of an estimates file (rate, NUMINDS times
// ProportionsPerIndividual proportions, then per locus
// and population NumAlleles frequencies) that lie outside their ranges: the
// rate from 0 to kLargestRate, every proportion and frequency from 0 to 1
// (NaN and infinities outside them all). Proportions count individuals from
// 1; a frequency is named by its allele's code (coding.Translation), its
// locus from 1 and its population from 1. rowOfAllele as for ReadEstimates.
// Requires values to hold the count the coding calls for.
std::vector<OutOfRange> EstimatesOutOfRange(const Settings& settings, const AlleleCoding& coding,
                                            const std::vector<float>& values, const std::vector<int>& rowOfAllele);

// The position in values of the frequency of allele a at locus l and
// population k, where the locus's block begins at first.
std::size_t FrequencyPosition(const Settings& settings, const AlleleCoding& coding,
                              const std::vector<int>& rowOfAllele, std::size_t first, int l, int k, int a);

}  // namespace veltro

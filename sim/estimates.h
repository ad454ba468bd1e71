// The estimates written into the results file: the true parameters of the
// cohort, optionally with estimation noise, in millionths so that the printed
// texts are exact and every frequency column passes the analysis's sum check.
#pragma once

#include <string>
#include <vector>

#include "cohort.h"
#include "options.h"
#include "random.h"

namespace veltro::sim {

// What the results file carries: the rate, each individual's proportion and,
// per locus, the frequencies of the observed alleles in first-occurrence
// order, all in millionths so that printing them is exact.
struct Estimates {
  double rate = 0.0;
  std::vector<long long> q;            // per individual, in [1000, 999000]
  std::vector<int> offset;             // per locus: index of its first observed allele
  std::vector<int> code;               // observed allele codes in first-occurrence order
  std::vector<long long> freq;         // (offset + k) * 2 + population, millionths
  std::vector<int> missingCopies;      // per locus
};

// Alleles of one locus in the order the analysis numbers them: first
// occurrence, individuals in file order, copy 0 before copy 1.
std::vector<int> FirstOccurrenceCodes(const Cohort& cohort, int locus);

// The estimates written for the cohort: true values renormalised over the
// observed alleles, with normal noise of sd options.estimationNoise when it
// is above 0 (drawn from random after the cohort).
Estimates MakeEstimates(const Cohort& cohort, const SimOptions& options, SimRandom& random);

// Turns the frequencies of one locus and population (positive, any sum) into
// millionths that are each at least kLeastFrequency, sum to exactly one
// million, and whose "%f" texts, read back as floats and summed in single
// precision, give exactly 1.0f. Requires 1 to kMaxAlleles values.
std::vector<long long> PrintableFrequencies(const std::vector<double>& frequencies);

// A value in millionths as the text "%f" gives for it (six decimals), formed
// in integers so that it is exact.
std::string Millionths(long long value);

// The single-precision sum of millionths printed with "%f" and read back as
// floats, formed as the analysis forms it.
float PrintedFloatSum(const std::vector<long long>& millionths);

}  // namespace veltro::sim

// The simulated cohort: a marker map, ancestral allele frequencies, and
// admixed (and optionally parental) individuals whose allele copies follow the
// ancestry process the analysis assumes. Population index 0 is the first
// ancestral population: the one whose proportion the results file reports,
// whose frequencies come first on each allele row, and whose ancestry carries
// the disease risk.
#pragma once

#include <string>
#include <vector>

#include "options.h"
#include "random.h"

namespace veltro::sim {

constexpr int kMissingCode = -9;             // missing allele in the data file
constexpr long long kMicro = 1000000;        // positions and printed values in millionths
constexpr double kLeastFrequency = 0.01;     // no allele is rarer than this in either population
constexpr int kMaxAlleles = 6;               // a multi-allelic marker has 3 to this many alleles

struct MarkerMap {
  std::vector<int> chromosome;          // per locus in map order, from 1
  std::vector<long long> position;      // micro-Morgans from the start of its chromosome
  std::vector<std::string> name;        // at most 14 characters
};

// The distance row of the data file: -1 (unlinked) at the first marker of a
// chromosome, else the distance from the previous marker in Morgans.
double MapDistance(const MarkerMap& map, int locus);

struct AlleleFrequencies {
  std::vector<int> count;    // alleles per locus; allele a has file code a + 1
  std::vector<int> offset;   // per locus: index of its allele 0 in freq / 2
  std::vector<double> freq;  // (offset + allele) * 2 + population
};

double Frequency(const AlleleFrequencies& f, int locus, int allele, int population);

struct Individual {
  std::string label;  // at most 11 characters
  int pop;            // 3 admixed, 1 or 2 parental
  int phenotype;      // 1 case, 0 control, -9 unscored (parental)
  double q;           // true proportion of ancestry from population 0
};

struct Cohort {
  MarkerMap map;
  AlleleFrequencies freqs;
  std::vector<Individual> individuals;  // data-file order: cases, controls, pop 1, pop 2
  std::vector<int> alleles;             // (individual * 2 + copy) * loci + locus: code or kMissingCode
  int disease_locus = -1;               // nearest marker to the disease locus, -1 without one
};

int LocusCount(const Cohort& cohort);

// Draws the whole cohort from the options (already checked) with a generator
// seeded by options.seed, in a fixed order: map, frequencies, individuals in
// file order.
Cohort SimulateCohort(const SimOptions& options, SimRandom& random);

// What the results file carries: the rate, each individual's proportion and,
// per locus, the frequencies of the observed alleles in first-occurrence
// order, all in millionths so that printing them is exact.
struct Estimates {
  double rate = 0.0;
  std::vector<long long> q;            // per individual, in [1000, 999000]
  std::vector<int> offset;             // per locus: index of its first observed allele
  std::vector<int> code;               // observed allele codes in first-occurrence order
  std::vector<long long> freq;         // (offset + k) * 2 + population, millionths
  std::vector<int> missing_copies;     // per locus
};

// Alleles of one locus in the order the analysis numbers them: first
// occurrence, individuals in file order, copy 0 before copy 1.
std::vector<int> FirstOccurrenceCodes(const Cohort& cohort, int locus);

// The estimates written for the cohort: true values renormalised over the
// observed alleles, with normal noise of sd options.estimation_noise when it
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

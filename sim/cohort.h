// The simulated cohort: a marker map, ancestral allele frequencies, and
// admixed (and optionally parental) individuals whose allele copies follow the
// ancestry process the analysis assumes. Population index 0 is the first
// ancestral population: the one whose proportion the results file reports,
// whose frequencies come first on each allele row, and whose ancestry carries
// the disease risk.
#pragma once

#include <string>
#include <utility>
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
  std::vector<long long> basePairs;     // real positions of a haplotype cohort; empty: derived (BasePairs)
};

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
  int diseaseLocus = -1;                // nearest marker to the disease locus, -1 without one
  std::vector<std::pair<std::string, int>> panelGroups;  // haplotype cohorts: panel sample, its group (0 first)
};

int LocusCount(const Cohort& cohort);

// The ancestry process along a map, shared by the simulated and the
// haplotype cohorts.
struct Layout {
  std::vector<int> begin, end;  // locus range of each chromosome
  bool hasDisease = false;
  int diseaseChromosome = 0;    // from 0
  long long diseasePosition = 0;
};

Layout MakeLayout(const SimOptions& options, const MarkerMap& map);

// The simulated map: per chromosome its markers evenly spaced over its
// length, each moved by up to a quarter of the spacing (one Uniform draw
// each), named "cC_mJ".
MarkerMap BuildMap(const SimOptions& options, SimRandom& random);

// Draws an admixed individual's proportion and the ancestry (0 first, 1
// second population) of both copies at every locus into states (copy *
// loci + locus); a case is accepted with probability proportional to its
// risk, RR to the number of first-population copies at the disease locus.
// Returns the proportion.
double DrawAdmixedStates(const SimOptions& options, const MarkerMap& map, const Layout& layout, bool isCase,
                         SimRandom& random, std::vector<int>& states);

// The marker nearest the disease locus.
int NearestMarker(const MarkerMap& map, const Layout& layout);

// Draws the whole cohort from the options (already checked) with a generator
// seeded by options.seed, in a fixed order: map, frequencies, individuals in
// file order.
Cohort SimulateCohort(const SimOptions& options, SimRandom& random);

}  // namespace veltro::sim

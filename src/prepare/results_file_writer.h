// The clustering results file of a prepared run, in the layout the analysis
// converts: "N individuals", "L loci", "2 populations assumed", "Mean value
// of r = G", an ancestry heading holding "Miss" and "Pop", one line
// "k (m) 3 : q1 q2" per sample (m its percentage of missing copies), an empty
// line; then per marker "Locus k", "A alleles", "x% missing data, marker
// NAME" and one row "code f1 f2" per observed allele, in the order in which
// the alleles first appear in the data file, then an empty line; last a line
// holding "Here". Marker names stand only on the "missing" lines, which the
// converter skips, so no name can be taken for a keyword.
#pragma once

#include <array>
#include <cstdio>
#include <string>
#include <vector>

#include "prepare/prepared_run.h"

namespace veltro::prepare {

// Per marker, the alleles (kAllele1, kAllele2) in the order of their first
// appearance (samples in order, copy 0 before copy 1), and missing copies.
struct LocusTally {
  std::array<std::uint8_t, 2> order{kNoAllele, kNoAllele};
  int observed = 0;  // alleles seen: 0, 1 or 2
  long long missing_copies = 0;
};

struct Tallies {
  std::vector<LocusTally> loci;
  std::vector<long long> sample_missing_copies;
};

Tallies TallyAlleles(const InputData& data);

// The two frequencies of a biallelic marker in one population, in
// millionths summing to one million, with allele2 as close to
// allele2_frequency as allows the "%f" texts, read back as floats and summed
// in single precision in the given order, to give exactly 1.
std::array<long long, 2> PrintableMillionths(double allele2_frequency, bool allele2_first);

// "%f" of a value in millionths, formed in integers.
std::string MillionthsText(long long value);

bool WriteResultsFile(std::FILE* out, const PreparedRun& run, const Tallies& tallies);

}  // namespace veltro::prepare

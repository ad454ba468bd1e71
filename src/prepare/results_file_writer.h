// The clustering results file of a prepared run, in the layout the analysis
// converts: "N individuals", "L loci", "K populations assumed", "Mean value
// of r = G", an ancestry heading holding "Miss" and "Pop", one line
// "k (m) 3 : q1 ... qK" per sample (m its percentage of missing copies), an
// empty line; then per marker "Locus k", "A alleles", "x% missing data,
// marker NAME" and one row "code f1 ... fK" per observed allele, in the order in which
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

// Per marker, the alleles in first-appearance order and the missing copies;
// per sample, its missing copies.
Tallies TallyAlleles(const InputData& data);

// The two frequencies of a biallelic marker in one population, in
// millionths summing to one million, with allele2 as close to
// allele2Frequency as allows the "%f" texts, read back as floats and summed
// in single precision in the given order, to give exactly 1.
std::array<long long, 2> PrintableMillionths(double allele2Frequency, bool allele2First);

// A sample's proportions in millionths summing to one million: each but the
// last rounded, the last the rest (taken from the largest should the
// rounding leave less than nothing).
std::vector<long long> ProportionMillionths(const PopulationValues& q);

// "%f" of a value in millionths, formed in integers.
std::string MillionthsText(long long value);

// The rate's text on the "Mean value of r" line: "%f", six decimals.
std::string RateText(double generations);

// Whether the analysis runs with the rate as given: its text, read back in
// single precision as the analysis reads its estimates, is above 0 and within
// the analysis's range for the rate. False for a rate the text rounds to 0
// (below 0.0000005), for one beyond the range, and for NaN or infinities.
bool RateCarried(double generations);

// Writes the file from run and run.tallies. Returns false when a write fails.
bool WriteResultsFile(std::FILE* out, const PreparedRun& run);

}  // namespace veltro::prepare

// OUTFILE_summary.txt, also the head of the HTML report: the run's counts,
// the genome-wide thresholds, the top loci, how to read the statistics, their
// genomic inflation, and the warnings a person should read.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "report/run_results.h"

namespace veltro {

inline constexpr int kTopLoci = 10;

// Indices of up to count loci with the largest finite |z| of the lead
// statistic, largest first; a tie keeps map order.
std::vector<std::size_t> TopLoci(const RunResults& results, int count);

// Warnings about the run, one sentence each; empty when there is none.
std::vector<std::string> RunWarnings(const RunResults& results);

std::string FormatSummary(const RunResults& results);

}  // namespace veltro

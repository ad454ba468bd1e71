// The locus regression in the results table, the summary and the page:
// added to them only when the run had one.
#pragma once

#include <cstddef>
#include <string>

#include "report/run_results.h"

namespace veltro {

// Results-table columns, each field after a tab: regression_beta,
// regression_se, regression_z, regression_p, regression_score,
// regression_firth, then regression_p_genome (null data sets) and
// regression_p_perm_genome (residual permutations) when the run has them,
// both of the score against the nulls' largest |score|. "" without a
// regression.
std::string RegressionHeader(const RegressionResults& regression);
std::string RegressionFields(const RegressionResults& regression, std::size_t locus);

// Lines for the summary: loci estimated, Firth fits, genomic inflation, the
// 5 % genome-wide thresholds of |z| from both nulls, and the top locus.
// "" without a regression.
std::string RegressionSummary(const RunResults& results);

}  // namespace veltro

// The locus regression over the whole genome: the members it covers among
// those the scan analyses, their dosages gathered block by block of loci.
#pragma once

#include <cstddef>
#include <vector>

#include <Eigen/Dense>

#include "regression/locus_fit.h"

namespace veltro {

struct GenomeRegression {
  std::vector<std::size_t> rows;  // per regression member: its place among the scanned members
  CovariateModel model;           // the members in the order of rows
  NullFit fit;
};

// Per locus; NaN where a locus gives no estimate. score: LocusFit::score,
// the statistic the genome-wide nulls are built from. firth: 1 where the
// logistic fit fell back on Firth's penalised likelihood, else 0.
struct RegressionScan {
  std::vector<double> beta, se, z, p, score, firth;
};

// Loci per block of gathered dosages.
constexpr int kRegressionBlock = 128;

// The dosages of loci first .. first + width - 1 of the regression members
// into block (members x width); dosage holds loci values per scanned
// member, member by member.
void GatherDosages(const GenomeRegression& regression, const std::vector<float>& dosage, int loci, int first,
                   int width, Eigen::MatrixXd& block);

// FitLocus at every locus on `threads` threads, or with scoresOnly
// LocusScore alone (every other column left empty); the same result for any
// number of threads.
RegressionScan ScanGenome(const GenomeRegression& regression, const std::vector<float>& dosage, int loci,
                          int threads, bool scoresOnly = false);

// The largest |value| among the values that are numbers; NaN when none is.
double LargestAbsolute(const std::vector<double>& values);

}  // namespace veltro

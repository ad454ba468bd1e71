// The regression of `veltro multiway --regression FILE` (a traits.tsv,
// regression/traits_table.h): for every ancestral population k and locus,
// the trait regressed (regression/locus_fit.h) on each member's local
// dosage of k, the sum over its copies of the posterior of k (LINES times
// the mean ScanGroup keeps; unphased copies are exchangeable, so twice copy
// 1's), with the intercept, the global proportions of every population but
// k and the file's covariates as covariates. Those K - 1 proportions and the
// intercept span what all K span (they sum to 1), so the global ancestry of
// k is held fixed as well, without a collinear column; for K = 2 it is the
// two-population analysis's model.
//
// PREFIX_regression.tsv: header "population locus marker regression_beta
// regression_se regression_p", one row per population (from 1) and locus
// (from 1, map order), nine significant digits, NA where a locus gives no
// estimate.
#pragma once

#include <string>
#include <vector>

#include "base/arrays.h"
#include "base/settings.h"
#include "regression/genome_regression.h"
#include "regression/traits_table.h"

namespace veltro::multiway {

struct PopulationRegression {
  std::string traitName;
  TraitKind kind = TraitKind::kQuantitative;
  std::vector<std::string> covariateNames;  // the file's
  std::vector<GenomeRegression> models;     // per population, fitted without a dosage
  std::vector<RegressionScan> scans;        // per population, once scanned
};

// Reads --regression FILE (path), matches it to the scanned members
// (regression/regression_members.h) and fits every population's covariate
// model into regression. Returns "" or the message naming the file:
// unreadable, unmatched, or a model that cannot be fitted (naming the
// population).
std::string LoadPopulationRegression(const Settings& settings, const InputData& data, const Estimates& estimates,
                                     const std::string& path, PopulationRegression& regression);

// Fills regression.scans on `threads` threads. caseKept[k] and
// controlKept[k]: each case's (each control's, WHICHTEST 2) kept ancestry
// from k, member by member in file order, NUMLOCI values each (ScanGroup).
void ScanPopulationRegression(const Settings& settings, const InputData& data,
                              const std::vector<std::vector<float>>& caseKept,
                              const std::vector<std::vector<float>>& controlKept, int threads,
                              PopulationRegression& regression);

// The text of PREFIX_regression.tsv; markers per locus.
std::string RegressionTableText(const PopulationRegression& regression, const std::vector<std::string>& markers);

// The summary's section: the model, then per population its strongest
// locus with beta, se and p, against the Bonferroni threshold 0.05 / (K L)
// for K populations and L loci.
std::string RegressionSummaryText(const PopulationRegression& regression, const std::vector<std::string>& markers);

}  // namespace veltro::multiway

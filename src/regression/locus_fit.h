// Regression of a trait on one locus's ancestry dosage, with the covariates
// held in a model fitted once without the dosage.
//
// Members i = 1..n carry a trait y_i, a row c_i of k covariates (the
// intercept, the member's global ancestry proportion from the first
// population, then the covariates the user gave) and at each locus a dosage
// d_i, the expected number of its copies from the first population
// (0..PLOIDY). The locus model is
//     linear:    y = C a + d b + e,                  e ~ N(0, s^2)
//     logistic:  logit P(y = 1) = C a + d b.
// Linear (Frisch-Waugh-Lovell): with Q an orthonormal basis of C and
// r = y - Q Q'y the covariate-only residual, the dosage residual is
// d~ = d - Q Q'd and
//     b = d~'r / d~'d~,   RSS = r'r - b^2 d~'d~,   SE = sqrt(RSS / (n - k - 1) / d~'d~),
// t = b / SE, p two-sided from Student's t on n - k - 1 degrees of freedom:
// exactly the full least-squares fit, at O(nk) per locus.
// Logistic: the maximum-likelihood fit of all k + 1 coefficients by
// Newton-Raphson (iteratively reweighted least squares) from the first
// Newton step off the covariate fit and b = 0 (the one-step estimate, known
// from the score at O(nk)); z = b / SE with SE from the inverse information at the
// estimate (the Wald test), p two-sided normal. Where that fit does not
// converge (separation: an estimate running off to infinity) the locus is
// fitted by Firth's penalised likelihood (log L + log det(I) / 2), z and SE
// taken the same way at the penalised estimate, and flagged.
// The genome-wide nulls (null data sets, residual permutations) rest on a
// statistic that costs O(nk) per locus, the score: for a quantitative trait
// the t above; for a binary trait the score statistic of the covariate fit,
//     u = d~'(y - mu0) / sqrt(d~'W d~),  d~ = d - C (C'WC)^-1 C'W d,
// W = mu0 (1 - mu0) at the covariate-only fit: the same test as the Wald z
// to first order, without a fit per locus.
// A dosage that the covariates explain almost entirely (1 - R^2 of d on C
// below 1/50, a variance inflation above 50), constant dosages among them,
// gives no estimate: every value NaN.
#pragma once

#include <string>

#include <Eigen/Dense>

namespace veltro {

enum class TraitKind { kQuantitative, kBinary };

// The regression members' trait (binary: 0 or 1) and covariates; the first
// column of covariates is the intercept.
struct CovariateModel {
  TraitKind kind = TraitKind::kQuantitative;
  Eigen::VectorXd trait;       // n
  Eigen::MatrixXd covariates;  // n x k
};

// The covariate-only fit, computed once for every locus and null data set.
struct NullFit {
  TraitKind kind = TraitKind::kQuantitative;
  Eigen::MatrixXd basis;         // n x k: orthonormal basis of the covariates, in the metric of weights
  Eigen::VectorXd residual;      // y - fitted
  double residualSquares = 0.0;  // linear: r'r
  Eigen::VectorXd coefficients;  // k: the covariate-only estimate
  Eigen::VectorXd weights;       // logistic: mu (1 - mu) at that estimate; linear: 1
  Eigen::VectorXd rootWeights;   // their square roots
  Eigen::VectorXd scaledResidual;  // residual / rootWeights
  // logistic: the products c_ia c_ib (a <= b, column by column of the upper
  // triangle) per member, n x k (k + 1) / 2, from which each locus's Newton
  // steps assemble the covariate block of their information in one pass;
  // and that block C'WC at the covariate fit
  Eigen::MatrixXd covariateProducts;
  Eigen::MatrixXd covariateInformation;
};

// Fits the covariate-only model. Returns "" or a message saying why it
// cannot be fitted: fewer members than k + 2, covariates that are linearly
// dependent, a binary trait with one value only, or a logistic fit that
// does not converge.
std::string FitCovariateModel(const CovariateModel& model, NullFit& fit);

struct LocusFit {
  double beta = 0.0;  // effect of one copy from the first population (log-odds for a binary trait)
  double se = 0.0;
  double z = 0.0;     // t for a quantitative trait
  double p = 0.0;     // two-sided
  double score = 0.0; // the statistic of the genome-wide nulls: z (quantitative) or the score statistic (binary)
  bool firth = false; // logistic fit by Firth's penalised likelihood
};

// Fits the locus model on dosage (n values, the members in the model's
// order) given the covariate-only fit of the same model.
LocusFit FitLocus(const CovariateModel& model, const NullFit& fit, const Eigen::VectorXd& dosage);

// LocusFit::score alone, at O(nk).
double LocusScore(const NullFit& fit, const Eigen::VectorXd& dosage);

// The score statistic of the dosage against residuals e (n values) under
// the covariate fit: d~'e / sqrt(d~' W d~), d~ = d - C (C'WC)^-1 C'W d, W the
// fit's weights; computed for a batch of residual columns at once
// (residuals: n x B, statistics: B). For residuals from the fit itself this
// is the score test; for permuted residuals it is their permutation
// statistic. Linear: the statistic is the t of the full fit on y* = fitted +
// e, using d~'e, e'e and its projection (residualSquares per column).
// Writes NaN where the dosage gives no estimate (see above).
void ResidualStatistics(const NullFit& fit, const Eigen::VectorXd& dosage, const Eigen::MatrixXd& residuals,
                        const Eigen::VectorXd& residualSquares, Eigen::VectorXd& statistics);

}  // namespace veltro

// The locus regression's arithmetic: a least-squares fit worked by hand,
// the Frisch-Waugh-Lovell shortcut against the full fit, the residual
// statistics of the permutation null against refits, and the p-values
// against closed forms of Student's t.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "regression/genome_regression.h"
#include "regression/locus_fit.h"
#include "regression/p_values.h"
#include "resampling/freedman_lane.h"

namespace veltro {
namespace {

// Checks the regression layers from the bottom up: p-values, one locus, residual statistics, then
// the threaded genome scan and its permutation maxima. FitCovariateModel must run first; it
// returns an empty string on success and fills the NullFit that FitLocus, LocusScore and
// ResidualStatistics then share. That fit belongs to one trait and one set of covariates, so a
// test that changes either fits again before it looks at a locus. Expected values come from hand
// arithmetic, closed forms or a full refit.
const double kPi = std::acos(-1.0);

TEST(RegressionPValues, StudentTMatchesClosedForms) {
  struct Case {
    double t, df, p;
  };
  // The df 3 formula works in t / sqrt(df), here for t = 5.
  const double t3 = 5.0 / std::sqrt(3.0);
  const Case cases[] = {
      {1.0, 1.0, 0.5},                                         // Cauchy: 1 - 2 atan(t) / pi
      {-3.0, 1.0, 1.0 - 2.0 * std::atan(3.0) / kPi},
      {2.0, 2.0, 1.0 - 2.0 / std::sqrt(6.0)},                  // df 2: 1 - |t| / sqrt(2 + t^2)
      {0.1, 2.0, 1.0 - 0.1 / std::sqrt(2.01)},
      {5.0, 3.0, 1.0 - 2.0 / kPi * (t3 / (1.0 + t3 * t3) + std::atan(t3))},  // df 3
      {0.0, 7.0, 1.0},
  };
  // The tolerance is relative to p, with a floor at 1e-3 so that a tiny p would not ask for more
  // than 1e-16 absolute.
  for (const Case& c : cases) EXPECT_NEAR(TwoSidedStudentPValue(c.t, c.df), c.p, 1e-13 * std::max(c.p, 1e-3)) << c.t;
  // Student's t tends to the normal as df grows, their gap shrinking like 1 / df, so at ten
  // million df the two functions must agree to 1e-8.
  EXPECT_NEAR(TwoSidedStudentPValue(3.0, 1e7), TwoSidedNormalPValue(3.0), 1e-8);
  EXPECT_NEAR(TwoSidedNormalPValue(1.959963984540054), 0.05, 1e-15);
  EXPECT_TRUE(std::isnan(TwoSidedStudentPValue(std::nan(""), 5.0)));
}

// A single column of ones makes the covariate fit the mean of y, which keeps the expected values
// within reach of hand arithmetic.
CovariateModel InterceptOnly(const std::vector<double>& y) {
  CovariateModel model;
  model.trait = Eigen::Map<const Eigen::VectorXd>(y.data(), static_cast<Eigen::Index>(y.size()));
  model.covariates = Eigen::MatrixXd::Ones(static_cast<Eigen::Index>(y.size()), 1);
  return model;
}

// y = 1 3 4 2 5 on d = 0 1 2 1 2: Sdd = 2.8, Sdy = 5, SST = 10, so b = 5 / 2.8,
// RSS = 10 - 25 / 2.8 = 1.0714..., SE = sqrt(RSS / 3 / 2.8) = 1 / 2.8, t = 5.
TEST(LocusRegression, LeastSquaresWorkedByHand) {
  const CovariateModel model = InterceptOnly({1, 3, 4, 2, 5});
  NullFit fit;
  ASSERT_EQ(FitCovariateModel(model, fit), "");
  Eigen::VectorXd d(5);
  d << 0, 1, 2, 1, 2;
  const LocusFit locus = FitLocus(model, fit, d);
  EXPECT_NEAR(locus.beta, 5.0 / 2.8, 1e-14);
  EXPECT_NEAR(locus.se, 1.0 / 2.8, 1e-14);
  EXPECT_NEAR(locus.z, 5.0, 1e-13);
  // Three degrees of freedom: five members less the intercept and the dosage coefficient.
  EXPECT_NEAR(locus.p, TwoSidedStudentPValue(5.0, 3.0), 1e-15);
  EXPECT_FALSE(locus.firth);
}

// A dosage that the covariates already explain leaves almost nothing to estimate an effect from,
// so FitLocus must answer with NaN instead of a huge, meaningless z. A constant dosage is the
// extreme case, being a multiple of the intercept column.
TEST(LocusRegression, ConstantOrExplainedDosageGivesNoEstimate) {
  const CovariateModel model = InterceptOnly({1, 3, 4, 2, 5});
  NullFit fit;
  ASSERT_EQ(FitCovariateModel(model, fit), "");
  EXPECT_TRUE(std::isnan(FitLocus(model, fit, Eigen::VectorXd::Constant(5, 1.5)).z));
  CovariateModel two = InterceptOnly({1, 3, 4, 2, 5});
  two.covariates.conservativeResize(5, 2);
  two.covariates.col(1) << 0, 1, 2, 1, 2;
  // The covariates now have a second column, so the earlier fit no longer applies and is
  // overwritten.
  ASSERT_EQ(FitCovariateModel(two, fit), "");
  Eigen::VectorXd almost(5);
  almost << 0, 1, 2, 1, 2.001;  // R^2 on the covariates above 0.98
  EXPECT_TRUE(std::isnan(FitLocus(two, fit, almost).z));
  EXPECT_NE(FitCovariateModel(InterceptOnly({1, 1}), fit), "");  // fewer members than coefficients + 1
}

// Each dosage vector is one locus, with its members in the order of the model's rows.
struct Cohort {
  CovariateModel model;
  std::vector<Eigen::VectorXd> dosage;
};

// Builds a cohort that depends only on its arguments. The trait follows q but never the dosage
// itself, so no locus has an effect of its own, while dosage and covariates are correlated through
// q; without that correlation, a faulty adjustment for covariates could go unnoticed.
Cohort RandomCohort(TraitKind kind, int n, int loci, unsigned seed) {
  std::mt19937 engine(seed);
  std::normal_distribution<double> normal(0.0, 1.0);
  std::uniform_real_distribution<double> uniform(0.0, 1.0);
  Cohort c;
  c.model.kind = kind;
  c.model.covariates.resize(n, 3);
  c.model.trait.resize(n);
  for (int i = 0; i < n; ++i) {
    const double q = 0.2 + 0.6 * uniform(engine);
    c.model.covariates.row(i) << 1.0, q, q + 0.3 * normal(engine);
    const double eta = 0.5 * q - 0.2 + 0.3 * normal(engine);
    c.model.trait[i] = kind == TraitKind::kBinary ? (uniform(engine) < 1.0 / (1.0 + std::exp(-eta)) ? 1.0 : 0.0) : eta;
  }
  for (int l = 0; l < loci; ++l) {
    Eigen::VectorXd d(n);
    // Centred on 2q, the expected count for two copies at ancestry q, and clipped to the possible
    // range 0 to 2.
    for (int i = 0; i < n; ++i) d[i] = std::min(2.0, std::max(0.0, 2.0 * c.model.covariates(i, 1) + 0.5 * normal(engine)));
    c.dosage.push_back(d);
  }
  return c;
}

// The shortcut against the normal equations of the full design [C d].
TEST(LocusRegression, ShortcutEqualsTheFullLeastSquaresFit) {
  const Cohort c = RandomCohort(TraitKind::kQuantitative, 60, 3, 5);
  NullFit fit;
  ASSERT_EQ(FitCovariateModel(c.model, fit), "");
  for (const Eigen::VectorXd& d : c.dosage) {
    // The dosage is the last of four columns, so its coefficient is b[3] and its variance is s2
    // times inverse(3, 3).
    Eigen::MatrixXd x(60, 4);
    x << c.model.covariates, d;
    const Eigen::MatrixXd inverse = (x.transpose() * x).inverse();
    const Eigen::VectorXd b = inverse * x.transpose() * c.model.trait;
    const double s2 = (c.model.trait - x * b).squaredNorm() / (60 - 4);
    const LocusFit locus = FitLocus(c.model, fit, d);
    EXPECT_NEAR(locus.beta, b[3], 1e-10);
    EXPECT_NEAR(locus.se, std::sqrt(s2 * inverse(3, 3)), 1e-10);
  }
}

// A permuted residual's statistic is the t of refitting fitted + permuted
// residual in full (linear); with the fit's own residuals it is the score
// statistic, close to the Wald z under no effect (logistic).
TEST(LocusRegression, ResidualStatisticsMatchRefits) {
  const Cohort c = RandomCohort(TraitKind::kQuantitative, 80, 2, 9);
  NullFit fit;
  ASSERT_EQ(FitCovariateModel(c.model, fit), "");
  // Reversal is a permutation that needs no random numbers.
  Eigen::VectorXd permuted = fit.residual.reverse();
  Eigen::MatrixXd residuals = permuted;
  Eigen::VectorXd squares(1);
  // The squared length of the permuted residual outside the covariates' space. Subtracting the
  // squared projections is right only because the basis columns are orthonormal; the permuted
  // residual, unlike the original, is no longer orthogonal to the covariates.
  squares[0] = permuted.squaredNorm() - (fit.basis.transpose() * permuted).squaredNorm();
  CovariateModel refit = c.model;
  // Trait minus residual is the fitted value, to which the permuted residual is added.
  refit.trait = c.model.trait - fit.residual + permuted;
  NullFit refitNull;
  ASSERT_EQ(FitCovariateModel(refit, refitNull), "");
  Eigen::VectorXd statistics;
  ResidualStatistics(fit, c.dosage[0], residuals, squares, statistics);
  EXPECT_NEAR(statistics[0], FitLocus(refit, refitNull, c.dosage[0]).z, 1e-10);

  const Cohort b = RandomCohort(TraitKind::kBinary, 400, 1, 3);
  // From here on the fit is that of the binary cohort; the linear checks above must come first.
  ASSERT_EQ(FitCovariateModel(b.model, fit), "");
  ResidualStatistics(fit, b.dosage[0], fit.residual, Eigen::VectorXd::Zero(1), statistics);
  const LocusFit wald = FitLocus(b.model, fit, b.dosage[0]);
  // Score and Wald statistics agree only approximately in a finite sample, hence the wide
  // tolerance; the score computed by two routes must agree to rounding.
  EXPECT_NEAR(statistics[0], wald.z, 0.05);
  EXPECT_NEAR(wald.score, statistics[0], 1e-12);
  EXPECT_EQ(LocusScore(fit, b.dosage[0]), wald.score);
}

TEST(LocusRegression, GenomeScanAndPermutationsDoNotDependOnThreads) {
  for (TraitKind kind : {TraitKind::kQuantitative, TraitKind::kBinary}) {
    const int loci = 300;
    const Cohort c = RandomCohort(kind, 50, loci, 21);
    GenomeRegression regression;
    regression.model = c.model;
    ASSERT_EQ(FitCovariateModel(regression.model, regression.fit), "");
    // scanned members 0..51, of whom the regression covers all but 3 and 17
    std::vector<float> dosage;
    // m counts scanned members and i regression members, so they drift apart after each gap:
    // rows[3] is 4 and rows[16] is 18. The left-out members get dosage 9, outside 0 to 2, so that
    // a scan which ignored rows would give visibly different statistics.
    for (std::size_t m = 0, i = 0; m < 52; ++m) {
      if (m == 3 || m == 17) {
        dosage.insert(dosage.end(), loci, 9.0f);
        continue;
      }
      regression.rows.push_back(m);
      for (int l = 0; l < loci; ++l) dosage.push_back(static_cast<float>(c.dosage[l][static_cast<Eigen::Index>(i)]));
      ++i;
    }
    const RegressionScan one = ScanGenome(regression, dosage, loci, 1);
    const RegressionScan four = ScanGenome(regression, dosage, loci, 4);
    // Exact equality, not closeness: splitting the loci among threads must not change a single
    // bit.
    EXPECT_EQ(one.z, four.z);
    EXPECT_EQ(one.p, four.p);
    EXPECT_EQ(ScanGenome(regression, dosage, loci, 2, true).score, one.score);
    // The scan reads floats, so the dosage takes the same rounding before the exact comparison.
    const Eigen::VectorXd d = c.dosage[7].cast<float>().cast<double>();
    EXPECT_EQ(one.z[7], FitLocus(regression.model, regression.fit, d).z);
    // Changing the last argument from 1 to 3 threads must leave the maxima alone, while changing
    // the one before it from 5 to 6 must give other permutations.
    const std::vector<double> maxima = FreedmanLaneMaxima(regression, dosage, loci, 40, 5, 1);
    EXPECT_EQ(maxima, FreedmanLaneMaxima(regression, dosage, loci, 40, 5, 3));
    EXPECT_NE(maxima, FreedmanLaneMaxima(regression, dosage, loci, 40, 6, 1));
    for (double m : maxima) EXPECT_GT(m, 0.0);
  }
}

}  // namespace
}  // namespace veltro

// p-values, genome-wide p-values and thresholds, inflation and spread of the
// per-locus statistics.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "report/significance.h"

namespace veltro {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

TEST(Significance, TwoSidedNormalPAtKnownQuantiles) {
  // z of the standard normal at the two-sided levels 1, 0.05, 0.01, 0.001.
  const struct {
    double z, p;
  } cases[] = {{0.0, 1.0}, {1.959963985, 0.05}, {-1.959963985, 0.05}, {2.575829304, 0.01}, {-3.290526731, 0.001}};
  for (const auto& c : cases) EXPECT_NEAR(TwoSidedNormalP(c.z), c.p, c.p * 1e-8) << c.z;
  for (double z : {kNaN, kInf, -kInf}) EXPECT_TRUE(std::isnan(TwoSidedNormalP(z))) << z;
}

TEST(Significance, GenomeWidePCountsNullMaximaReachingTheObservedMagnitude) {
  const std::vector<double> maxima = {-3.0, 2.0, 1.0, 2.5};  // K = 4, so p = (1 + count) / 5
  const struct {
    double z, p;
  } cases[] = {
      {2.5, 3.0 / 5},   // |-3.0| and 2.5 reach it: a tie counts
      {-2.5, 3.0 / 5},  // the sign of neither side matters
      {3.5, 1.0 / 5},   // beyond every maximum: the smallest value, never 0
      {0.0, 5.0 / 5},
      {1.5, 4.0 / 5},
  };
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(GenomeWideP(c.z, maxima), c.p) << c.z;
  EXPECT_TRUE(std::isnan(GenomeWideP(kNaN, maxima)));
  EXPECT_TRUE(std::isnan(GenomeWideP(kInf, maxima)));
  EXPECT_TRUE(std::isnan(GenomeWideP(2.0, {})));
}

TEST(Significance, ThresholdIsWhereTheAdjustedPCrossesTheLevel) {
  std::vector<double> maxima;
  for (int k = 1; k <= 100; ++k) maxima.push_back(k % 2 == 0 ? k / 10.0 : -k / 10.0);  // |max| 0.1 .. 10.0
  // K = 100: at 5 % at most floor(0.05 * 101) - 1 = 4 maxima may reach |z|, so
  // |z| must exceed the fifth largest, 9.6; at 1 %, the largest, 10.0.
  EXPECT_DOUBLE_EQ(GenomeWideThreshold(maxima, 20), 9.6);
  EXPECT_DOUBLE_EQ(GenomeWideThreshold(maxima, 100), 10.0);
  for (int denominator : {20, 100}) {
    const double threshold = GenomeWideThreshold(maxima, denominator);
    EXPECT_LE(GenomeWideP(threshold + 1e-9, maxima), 1.0 / denominator);
    EXPECT_GT(GenomeWideP(threshold, maxima), 1.0 / denominator);
  }
  // With 19 null data sets the smallest p is 1/20: 5 % is just reachable, 1 % is not.
  const std::vector<double> nineteen(maxima.begin(), maxima.begin() + 19);
  EXPECT_DOUBLE_EQ(GenomeWideThreshold(nineteen, 20), 1.9);
  EXPECT_TRUE(std::isnan(GenomeWideThreshold(nineteen, 100)));
  EXPECT_TRUE(std::isnan(GenomeWideThreshold({}, 20)));
}

TEST(Significance, InflationAndSpreadOverTheFiniteValues) {
  EXPECT_DOUBLE_EQ(GenomicInflation({1.0, -2.0, 3.0, kNaN}), 4.0 / 0.4549);  // median of 1, 4, 9
  EXPECT_DOUBLE_EQ(GenomicInflation({1.0, -2.0}), 2.5 / 0.4549);             // mean of the middle two
  EXPECT_TRUE(std::isnan(GenomicInflation({kNaN, kInf})));
  // Median 0.5; deviations 1.5, 0.5, 0.5, 99.5 have median 1: the outlier does not move it.
  EXPECT_DOUBLE_EQ(RobustSpread({-1.0, 0.0, 1.0, 100.0, -kInf}), 1.4826);
  EXPECT_TRUE(std::isnan(RobustSpread({2.0})));
}

TEST(Significance, InflationErrorIsTheJackknifeOverChromosomes) {
  // Chromosome A: z^2 = 9 at 20 loci; B and C: z^2 = 0.6 at 20 loci each.
  // Without A every z^2 is 0.6; without B (or C) the median of twenty 0.6 and
  // twenty 9 is 4.8. Leave-out values 0.6, 4.8, 4.8 (over 0.4549), mean 3.4.
  std::vector<double> z;
  std::vector<std::string> chromosome;
  for (const char* name : {"A", "B", "C"}) {
    for (int l = 0; l < 20; ++l) {
      z.push_back((l % 2 == 0 ? 1.0 : -1.0) * std::sqrt(std::string(name) == "A" ? 9.0 : 0.6));
      chromosome.push_back(name);
    }
  }
  const double deviations = 2.8 * 2.8 + 2.0 * 1.4 * 1.4;  // (0.6 - 3.4)^2 + 2 (4.8 - 3.4)^2
  EXPECT_NEAR(InflationError(z, chromosome), std::sqrt(2.0 / 3.0 * deviations) / 0.4549, 1e-9);
  // Loci without a finite z do not make a chromosome; one is not enough.
  z.assign(40, 1.0);
  chromosome.assign(40, "A");
  z.push_back(kNaN);
  chromosome.push_back("B");
  EXPECT_TRUE(std::isnan(InflationError(z, chromosome)));
}

}  // namespace
}  // namespace veltro

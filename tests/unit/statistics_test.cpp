/*
 * Checks the two test statistics and the genome mean against hand-worked values; the caller sizes
 * the output vector before each statistic is computed.
 */
#include "resampling/statistics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace veltro {
namespace {

TEST(Statistics, OneGroupStatisticIsTheStandardisedDeparture) {
  std::vector<double> output(3);
  // Each entry is (value - centre) / sqrt(variance): (0.30 - 0.40) / 0.1 = -1, then (0.50 - 0.40)
  // / 0.2 = 0.5.
  GetTest1(output, 0.40, {0.30, 0.50, 0.40}, {0.01, 0.04, 0.09});
  EXPECT_NEAR(output[0], -1.0, 1e-12);
  EXPECT_NEAR(output[1], 0.5, 1e-12);
  EXPECT_EQ(output[2], 0.0) << "a series equal to its centre gives 0";
}

TEST(Statistics, CaseControlStatisticComparesTheTwoDepartures) {
  std::vector<double> output(2);
  // (0.6 - 0.5) - (0.3 - 0.4) = 0.2 over sqrt(0.01 + 0.03) = 0.2: statistic 1.
  GetTest2(output, 0.5, 0.4, {0.6, 0.5}, {0.3, 0.4}, {0.01, 0.02}, {0.03, 0.02});
  EXPECT_NEAR(output[0], 1.0, 1e-12);
  EXPECT_EQ(output[1], 0.0) << "identical departures give 0";
}

TEST(Statistics, ZeroAndNonNumericVariancesFollowFloatingPointRules) {
  std::vector<double> output(3);
  // A departure of 0.1 over 0 gives +infinity, 0 over 0 gives NaN, and a NaN variance carries
  // through to its entry.
  GetTest1(output, 0.5, {0.6, 0.5, 0.7}, {0.0, 0.0, std::nan("")});
  EXPECT_TRUE(std::isinf(output[0]) && output[0] > 0);
  EXPECT_TRUE(std::isnan(output[1]));
  EXPECT_TRUE(std::isnan(output[2]));
}

TEST(Statistics, GenomeMeanAveragesEveryLocusWithEqualWeight) {
  // The sum 2.5 over 4 loci gives 0.625.
  EXPECT_DOUBLE_EQ(GenomeMean({0.25, 0.5, 0.75, 1.0}), 0.625);
}

}  // namespace
}  // namespace veltro

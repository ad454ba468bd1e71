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

TEST(Statistics, SpreadStatisticIsAWelchDifferenceOfCentredAncestry) {
  // Two loci. Cases' rows (0.5, 1), (1, 1), (0.25, 0.75) centre on 0.75, 1
  // and 0.5: b_0 = -0.25, 0, -0.25 (mean -1/6, sample variance 1/48).
  // Controls' (0, 0.5), (0.5, 0.5): b_0 = -0.25, 0 (mean -1/8, variance
  // 1/32). T = -1/24, V = (1/48) / 3 + (1/32) / 2 = 13/576: z = -1/sqrt(13).
  // With two loci b_1 = -b_0, so z_1 = +1/sqrt(13).
  GroupSpread cases, controls, single;
  const float caseRows[3][2] = {{0.5f, 1.0f}, {1.0f, 1.0f}, {0.25f, 0.75f}};
  const float controlRows[2][2] = {{0.0f, 0.5f}, {0.5f, 0.5f}};
  for (const auto& row : caseRows) AddMember(row, MemberCentre(row, 2), 2, cases);
  for (const auto& row : controlRows) AddMember(row, MemberCentre(row, 2), 2, controls);
  AddMember(controlRows[0], MemberCentre(controlRows[0], 2), 2, single);
  std::vector<double> z;
  SpreadTest(cases, controls, 2, z);
  ASSERT_EQ(z.size(), 2u);
  EXPECT_NEAR(z[0], -1.0 / std::sqrt(13.0), 1e-12);
  EXPECT_NEAR(z[1], 1.0 / std::sqrt(13.0), 1e-12);
  // A group of one member has no sample variance; groups without spread
  // have none to divide by.
  SpreadTest(cases, single, 2, z);
  EXPECT_TRUE(std::isnan(z[0]) && std::isnan(z[1]));
  GroupSpread flat;
  for (int n = 0; n < 3; ++n) AddMember(controlRows[1], MemberCentre(controlRows[1], 2), 2, flat);
  SpreadTest(flat, flat, 2, z);
  EXPECT_TRUE(std::isnan(z[0]));
}

TEST(Statistics, GenomeMeanAveragesEveryLocusWithEqualWeight) {
  // The sum 2.5 over 4 loci gives 0.625.
  EXPECT_DOUBLE_EQ(GenomeMean({0.25, 0.5, 0.75, 1.0}), 0.625);
}

}  // namespace
}  // namespace veltro

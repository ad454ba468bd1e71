/*
 * Checks the mean and variance that ReplicateMoments writes to its two output arguments, for
 * hand-made replicates and for too few of them.
 */
#include "resampling/bootstrap.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace veltro {
namespace {

TEST(ReplicateMoments, MeanAndUnbiasedVarianceOfHandMadeReplicates) {
  struct Case {
    std::vector<double> values;
    double mean;
    double variance;
  };
  const Case cases[] = {
      {{1.0, 2.0, 3.0, 4.0}, 2.5, 5.0 / 3.0},  // deviations +-0.5, +-1.5: (0.25+2.25)*2 / 3
      {{0.2, 0.2, 0.2}, 0.2, 0.0},
      {{0.0, 1.0}, 0.5, 0.5},
  };
  for (const Case& c : cases) {
    // Neither result can be -1 in these cases, so an output left unwritten fails.
    double mean = -1.0, variance = -1.0;
    ReplicateMoments(c.values.data(), static_cast<int>(c.values.size()), mean, variance);
    EXPECT_NEAR(mean, c.mean, 1e-15);
    EXPECT_NEAR(variance, c.variance, 1e-15);
  }
}

// The variance divides by the replicate count less one, so a single replicate has a mean but gives
// 0 / 0 for the variance.
TEST(ReplicateMoments, OneOrNoReplicateGivesNotANumber) {
  const double single = 0.7;
  double mean = 0.0, variance = 0.0;
  ReplicateMoments(&single, 1, mean, variance);
  EXPECT_EQ(mean, 0.7);
  EXPECT_TRUE(std::isnan(variance));
  ReplicateMoments(&single, 0, mean, variance);
  EXPECT_TRUE(std::isnan(mean));
  EXPECT_TRUE(std::isnan(variance));
}

}  // namespace
}  // namespace veltro

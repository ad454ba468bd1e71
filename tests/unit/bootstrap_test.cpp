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

// A table of four replicate rows whose column c holds c / 4 + {0, 1, 2, 3} *
// d, d = c mod 3: mean c / 4 + 1.5 d and variance 5 d^2 / 3, every value
// exact. The columns span several blocks of the column loop, and the padding
// at the end of each row is not a number, so a column read across a row
// boundary shows.
TEST(ReplicateMoments, ColumnsOfATableAreMomentsOfEachColumn) {
  const int columns = 600;
  const int stride = columns + 1;
  std::vector<double> table(4 * stride, std::nan(""));
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < columns; ++c) table[static_cast<size_t>(r * stride + c)] = c / 4.0 + r * (c % 3);
  }
  std::vector<double> means(columns, -1.0), variances(columns, -1.0), alone(columns, -1.0);
  ReplicateMomentsByColumn(table.data(), stride, 4, columns, means.data(), variances.data());
  ReplicateMomentsByColumn(table.data(), stride, 4, columns, nullptr, alone.data());
  for (int c = 0; c < columns; ++c) {
    const double d = c % 3;
    EXPECT_EQ(means[static_cast<size_t>(c)], c / 4.0 + 1.5 * d) << c;
    EXPECT_EQ(variances[static_cast<size_t>(c)], 5.0 * d * d / 3.0) << c;
    EXPECT_EQ(alone[static_cast<size_t>(c)], variances[static_cast<size_t>(c)]) << c;
  }
}

}  // namespace
}  // namespace veltro

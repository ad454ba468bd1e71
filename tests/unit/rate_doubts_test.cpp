// The doubts about a rate estimate, decided from its profile: at an end of
// the range searched (1 to 100, within the search's 0.1%), above 30
// generations, or flat (best and worst log-likelihoods less than 2 apart,
// points that are not numbers left out).
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "model/rate.h"

namespace veltro {
namespace {

// Feeds a table of hand-made rate profiles to DoubtsAbout and compares the four flags it returns
// with the expected ones. EstimateOf turns each row into a RateEstimate, so no search is run and a
// row can sit exactly at the edge of a rule. The two constants stand for a point that is not a
// number and for a point of probability 0.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kMinusInfinity = -std::numeric_limits<double>::infinity();

// The flags are independent: an estimate of 100 is both at the highest rate and above 30, so one
// row can expect several of them.
struct ProfileCase {
  const char* what;
  double rate;                       // the estimate
  std::vector<double> logLikelihoods;  // at rates 1, 2, 3, ... (only their values matter)
  bool atLowest, atHighest, aboveTypical, flat;
};

RateEstimate EstimateOf(const ProfileCase& c) {
  RateEstimate estimate;
  // The estimate is set apart from the profile and need not be its best point: the rows near rate
  // 100 have points only at 1, 2 and 3.
  estimate.rate = c.rate;
  for (std::size_t i = 0; i < c.logLikelihoods.size(); ++i)
    estimate.profile.push_back({static_cast<double>(i + 1), c.logLikelihoods[i]});
  return estimate;
}

TEST(RateDoubts, FollowTheStatedRules) {
  // The tolerance scales with the end: 0.1% of 1 is 0.001, so 1.0009 counts as the lowest rate and
  // 1.0011 does not; 0.1% of 100 is 0.1, which parts 99.95 from 99.85. When every point is minus
  // infinity, best minus worst is not a number, so a plain "less than 2" test would miss a profile
  // that must count as flat.
  const std::vector<ProfileCase> cases = {
      {"a clear peak inside the range", 6.0, {-140, -112, -100, -118, -160}, false, false, false, false},
      {"the lowest rate", 1.0, {-100, -104, -109}, true, false, false, false},
      {"within 0.1% of the lowest rate", 1.0009, {-100, -104}, true, false, false, false},
      {"just beyond 0.1% of the lowest rate", 1.0011, {-100, -104}, false, false, false, false},
      {"the highest rate, above 30 too", 100.0, {-109, -104, -100}, false, true, true, false},
      {"within 0.1% of the highest rate", 99.95, {-109, -100}, false, true, true, false},
      {"just beyond 0.1% of the highest rate", 99.85, {-109, -100}, false, false, true, false},
      {"30 generations, not above", 30.0, {-109, -100, -105}, false, false, false, false},
      {"just above 30 generations", 30.01, {-109, -100, -105}, false, false, true, false},
      {"best and worst 1.99 apart", 6.0, {-101.99, -100, -101}, false, false, false, true},
      {"best and worst exactly 2 apart", 6.0, {-102, -100, -101}, false, false, false, false},
      {"a point that is not a number beside a peak", 6.0, {-105, kNaN, -100}, false, false, false, false},
      {"a point that is not a number beside a flat rest", 6.0, {-101, kNaN, -100}, false, false, false, true},
      {"no point a number (the search then gives 1)", 1.0, {kNaN, kNaN}, true, false, false, true},
      {"every point of probability 0", 6.0, {kMinusInfinity, kMinusInfinity}, false, false, false, true},
      {"one point of probability 0 beside finite ones", 6.0, {kMinusInfinity, -100}, false, false, false, false},
  };
  for (const ProfileCase& c : cases) {
    const RateDoubts doubts = DoubtsAbout(EstimateOf(c));
    EXPECT_EQ(doubts.atLowestRate, c.atLowest) << c.what;
    EXPECT_EQ(doubts.atHighestRate, c.atHighest) << c.what;
    EXPECT_EQ(doubts.aboveTypical, c.aboveTypical) << c.what;
    EXPECT_EQ(doubts.flat, c.flat) << c.what;
  }
}

}  // namespace
}  // namespace veltro

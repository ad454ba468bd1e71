#include "random.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace veltro::sim {
namespace {

TEST(SimRandom, UniformUsesTheTopBitsOfTheStandardEngine) {
  std::mt19937_64 engine;  // default seed 5489
  engine.discard(9999);
  EXPECT_EQ(engine(), 9981545732273789042ull);  // the standard's required 10000th value
  SimRandom random(5489);
  engine.seed(5489);
  for (int i = 0; i < 100; ++i) {
    const std::uint64_t bits = engine() >> 11;
    ASSERT_EQ(Uniform(random), static_cast<double>(bits) / 9007199254740992.0);
  }
}

// Sample mean and variance of a draw against the distribution's own moments,
// within five standard errors (the variance's error from the fourth moment,
// bounded here by a generous multiple of the variance squared).
TEST(SimRandom, DrawsHaveTheirDistributionsMoments) {
  struct Case {
    std::string name;
    double mean, variance;
    double (*draw)(SimRandom&);
  };
  const std::vector<Case> cases = {
      {"normal", 0.0, 1.0, [](SimRandom& r) { return Normal(r); }},
      {"gamma 0.4", 0.4, 0.4, [](SimRandom& r) { return Gamma(r, 0.4); }},
      {"gamma 2", 2.0, 2.0, [](SimRandom& r) { return Gamma(r, 2.0); }},
      {"gamma 7.5", 7.5, 7.5, [](SimRandom& r) { return Gamma(r, 7.5); }},
      // Beta(a, b): mean a/(a+b), variance ab/((a+b)^2 (a+b+1)).
      {"beta 5 5", 0.5, 25.0 / (100.0 * 11.0), [](SimRandom& r) { return Beta(r, 5.0, 5.0); }},
      {"beta 0.3 2", 0.3 / 2.3, 0.6 / (2.3 * 2.3 * 3.3), [](SimRandom& r) { return Beta(r, 0.3, 2.0); }},
  };
  const int draws = 200000;
  for (const Case& c : cases) {
    SimRandom random(42);
    double sum = 0.0, squares = 0.0;
    for (int i = 0; i < draws; ++i) {
      const double x = c.draw(random);
      sum += x;
      squares += x * x;
    }
    const double mean = sum / draws;
    const double variance = squares / draws - mean * mean;
    EXPECT_NEAR(mean, c.mean, 5.0 * std::sqrt(c.variance / draws)) << c.name;
    EXPECT_NEAR(variance, c.variance, 5.0 * std::sqrt(10.0 * c.variance * c.variance / draws)) << c.name;
  }
}

}  // namespace
}  // namespace veltro::sim

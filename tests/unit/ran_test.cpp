#include "resampling/ran.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

namespace veltro {
namespace {

// The base draws of the unseeded generator, computed independently.
std::vector<int> ReferenceDraws(int count) {
  std::mt19937 engine;  // default seed 5489
  std::vector<int> draws;
  for (int i = 0; i < count; ++i) draws.push_back(static_cast<int>(engine() >> 17));
  return draws;
}

TEST(RandomSource, BaseDrawsAreTopFifteenBitsOfTheDefaultSequence) {
  RandomSource random;
  std::mt19937 reference;
  EXPECT_EQ(reference(), 3499211612u);  // the standard's published first output for seed 5489
  for (int draw : ReferenceDraws(1000)) {
    ASSERT_EQ(random.BaseDraw(), draw);
  }
}

TEST(RandomSource, EngineOverThirtyTwoBitWordsIsTheStandardSequence) {
  MersenneTwister32 engine;
  engine.discard(9999);
  EXPECT_EQ(engine(), 4123659995u);  // the standard's required 10000th output of the default seed

  // Seeded streams, including the seeds a clock gives, match the 64-bit
  // word engine draw for draw.
  for (std::uint32_t seed : {0u, 1u, 5489u, 1766000000u, 0xffffffffu}) {
    RandomSource random;
    random.Seed(seed);
    std::mt19937 reference(seed);
    for (int i = 0; i < 2000; ++i) ASSERT_EQ(random.BaseDraw(), static_cast<int>(reference() >> 17)) << seed;
  }
}

TEST(RandomSource, OperationsFollowTheirBaseDraws) {
  const std::vector<int> draws = ReferenceDraws(200);
  RandomSource random;
  for (size_t i = 0; i < 100; ++i) {
    const int k = draws[i];
    EXPECT_EQ(RandomInteger(random, 0, 1), k < 16384 ? 0 : 1) << "draw " << k;
  }
  for (size_t i = 100; i < 200; ++i) {
    EXPECT_DOUBLE_EQ(RandomReal(random, 2.0, 4.0), 2.0 + draws[i] / 32768.0 * 2.0);
  }
}

TEST(RandomSource, RandomIntegerOfEqualBoundsStillDraws) {
  RandomSource random;
  RandomSource reference;
  EXPECT_EQ(RandomInteger(random, 7, 7), 7);
  reference.BaseDraw();
  EXPECT_EQ(random.BaseDraw(), reference.BaseDraw());
}

TEST(RandomSource, RndStaysStrictlyInsideTheUnitInterval) {
  RandomSource random;
  for (int i = 0; i < 200000; ++i) {
    const double value = rnd(random);
    ASSERT_GT(value, 0.0);
    ASSERT_LT(value, 1.0);
  }
}

TEST(RandomSource, RndDiscardsADrawOfZero) {
  // Find a seed whose first base draw is 0; rnd then returns the second draw.
  for (std::uint32_t seed = 1;; ++seed) {
    std::mt19937 probe(seed);
    if ((probe() >> 17) != 0) continue;
    const int second = static_cast<int>(probe() >> 17);
    RandomSource random;
    random.Seed(seed);
    EXPECT_DOUBLE_EQ(rnd(random), second / 32768.0);
    break;
  }
}

TEST(RandomSource, SkipsLeaveTheGeneratorWhereTheSameCallsDo) {
  // A seed whose first base draw is 0, so that one of the skipped calls
  // draws twice, and the default seed; skips that start inside a block of
  // outputs, end on its last output or cross many blocks (100000 rnd calls
  // meet a few zero draws).
  std::uint32_t zeroFirst = 1;
  while ((std::mt19937(zeroFirst)() >> 17) != 0) ++zeroFirst;
  for (const bool seeded : {true, false}) {
    for (int offset : {0, 5, 623}) {
      for (int calls : {0, 1, 7, 619, 624, 625, 1000, 100000}) {
        RandomSource skipped, called, skippedDraws, drawn;
        for (RandomSource* random : {&skipped, &called, &skippedDraws, &drawn}) {
          if (seeded) random->Seed(zeroFirst);
          for (int i = 0; i < offset; ++i) random->BaseDraw();
        }
        SkipRnd(skipped, calls);
        for (int i = 0; i < calls; ++i) rnd(called);
        SkipBaseDraws(skippedDraws, calls);
        for (int i = 0; i < calls; ++i) drawn.BaseDraw();
        for (int i = 0; i < 700; ++i) {
          ASSERT_EQ(skipped.BaseDraw(), called.BaseDraw()) << calls << " rnd calls after " << offset;
          ASSERT_EQ(skippedDraws.BaseDraw(), drawn.BaseDraw()) << calls << " draws after " << offset;
        }
      }
    }
  }
}

TEST(RandomSource, LongStreamsAreTheStandardSequence) {
  // Many blocks of outputs, seeded and reseeded.
  RandomSource random;
  for (std::uint32_t seed : {7u, 1766000000u}) {
    random.Seed(seed);
    std::mt19937 reference(seed);
    for (int i = 0; i < 100000; ++i) ASSERT_EQ(random.BaseDraw(), static_cast<int>(reference() >> 17)) << i;
  }
}

TEST(RandomSource, BinomialLimits) {
  RandomSource random;
  RandomSource untouched;
  EXPECT_EQ(Binomial(random, 0, 0.5), 0);
  EXPECT_EQ(random.BaseDraw(), untouched.BaseDraw()) << "Binomial(0, p) must draw nothing";

  for (int i = 0; i < 1000; ++i) {
    ASSERT_EQ(Binomial(random, 1, 0.0), 0);
    ASSERT_EQ(Binomial(random, 1, 1.0), 1);
  }
  EXPECT_EQ(Binomial(random, 50, std::numeric_limits<double>::quiet_NaN()), 0);
  const int count = Binomial(random, 20, 0.5);
  EXPECT_GE(count, 0);
  EXPECT_LE(count, 20);
}

}  // namespace
}  // namespace veltro

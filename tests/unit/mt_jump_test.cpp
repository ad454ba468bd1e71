#include "resampling/mt_jump.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <random>
#include <sstream>
#include <vector>

namespace veltro {
namespace {

// The standard engine's state at the end of a block, as its textual form
// gives it there: the 624 words of the recurrence, the oldest first, then
// the count of the block's outputs used.
std::vector<std::uint32_t> BlockEndState(const std::mt19937& engine) {
  std::stringstream text;
  text << engine;
  std::vector<std::uint32_t> words(MtJump::kWords);
  for (std::uint32_t& word : words) text >> word;
  int used = 0;
  text >> used;
  EXPECT_EQ(used, MtJump::kWords);
  return words;
}

// The standard engine whose next outputs follow the state words.
std::mt19937 EngineAt(const std::vector<std::uint32_t>& words) {
  std::stringstream text;
  for (std::uint32_t word : words) text << word << ' ';
  text << MtJump::kWords;
  std::mt19937 engine;
  text >> engine;
  return engine;
}

// A jump by J steps gives the outputs of the standard engine after
// discard(J), from seeded states and from states well into their stream;
// where the engine is at a block end too, every bit of the state matches,
// the bits no output reads included.
TEST(MtJump, JumpedStateIsTheSteppedState) {
  const std::uint64_t steps[] = {0, 1, 2, 396, 397, 623, 624, 625, 624 * 32, 19937, 19938, 100003, 624 * 8192 + 5};
  std::vector<MtJump> jumps;
  for (std::uint64_t jump : steps) jumps.emplace_back(jump);
  for (std::uint32_t seed : {5489u, 1u, 0xffffffffu}) {
    for (unsigned long long before : {0ull, 624ull * 3}) {
      std::mt19937 engine(seed);
      engine.discard(before);
      const std::vector<std::uint32_t> start = BlockEndState(engine);
      for (std::size_t j = 0; j < jumps.size(); ++j) {
        const std::uint64_t jump = steps[j];
        std::vector<std::uint32_t> jumped = start;
        jumps[j].Apply(jumped.data());
        std::mt19937 stepped = engine;
        stepped.discard(jump);
        std::mt19937 fromJump = EngineAt(jumped);
        if (jump % MtJump::kWords == 0) {
          EXPECT_EQ(jumped, BlockEndState(stepped)) << seed << ", " << jump;
        }
        for (int i = 0; i < 2 * MtJump::kWords; ++i) {
          ASSERT_EQ(fromJump(), stepped())
              << "seed " << seed << ", from " << before << ", jump " << jump << ", output " << i;
        }
      }
    }
  }
}

// One jump applied twice is the jump by twice its steps.
TEST(MtJump, JumpsCompose) {
  std::vector<std::uint32_t> twice = BlockEndState(std::mt19937(7u)), once = twice;
  const MtJump jump(123456789);
  jump.Apply(twice.data());
  jump.Apply(twice.data());
  MtJump(2 * 123456789ull).Apply(once.data());
  EXPECT_EQ(twice, once);
}

}  // namespace
}  // namespace veltro

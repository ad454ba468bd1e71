#include "resampling/stream_chunks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace veltro {
namespace {

// The generator's next base draws, without moving it.
std::vector<int> NextDraws(RandomSource random, int count) {
  std::vector<int> draws;
  for (int i = 0; i < count; ++i) draws.push_back(random.BaseDraw());
  return draws;
}

// Wherever the chunks place a number of rnd() calls, the generator is where
// that many calls made one by one leave it: the same next base draws, zeros
// included. The calls reach through the first round, the round of jumps and
// the rounds after it, from an origin inside a block and at a block end.
TEST(StreamChunks, PlacesEveryCallWhereTheCallsOneByOneLeaveTheGenerator) {
  const std::int64_t stretch = StreamChunks::kStretchDraws;
  const std::int64_t chunk = StreamChunks::kChunkDraws;
  const int parts = 3;
  const std::vector<std::int64_t> calls = {0, 1, 100, chunk - 1, chunk, chunk + 1, stretch - 7, stretch, stretch + 1,
                                           2 * stretch + 12345, 4 * stretch - 3, 4 * stretch + 3, 7 * stretch / 2 * 3,
                                           11 * stretch + 5};
  for (int drawnBefore : {0, 100, RandomSource::kBlock}) {
    RandomSource origin;
    origin.Seed(20240601u);
    origin.SkipDraws(drawnBefore);
    StreamChunks chunks(origin, parts);
    RandomSource oneByOne = origin;
    std::int64_t made = 0;
    std::vector<std::int64_t> sorted = calls;
    std::sort(sorted.begin(), sorted.end());
    for (std::int64_t c : sorted) {
      for (; made < c; ++made) rnd(oneByOne);
      RandomSource start;
      std::int64_t left = -1;
      chunks.Locate(c, start, left);
      ASSERT_GE(left, 0);
      ASSERT_LE(left, chunk);
      SkipRnd(start, left);
      ASSERT_EQ(NextDraws(start, 2000), NextDraws(oneByOne, 2000)) << "drawn before " << drawnBefore << ", calls " << c;
    }
  }
}

}  // namespace
}  // namespace veltro

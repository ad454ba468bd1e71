// The run's generator stream from a starting point, cut into chunks of base
// draws so that the generator after any number of rnd() calls is found
// without drawing everything before it on one thread.
//
// The stream after the starting point's block is laid out in stretches of
// kStretchDraws draws, each of kChunksPerStretch chunks. The stretches are
// made a round at a time: the first round is stretch 0 alone, walked where
// the caller is; each later round is `parts` stretches side by side, one per
// thread, each thread reaching its stretch by jump-ahead (MtJump) from the
// one it walked before and walking it, keeping each chunk's start and
// counting its zero draws. The prefix sum of the chunks' nonzero draws then
// places every rnd() call: rnd() draws again only after a 0, so the
// generator after c calls is just past the c-th nonzero draw.
#pragma once

#include <cstdint>
#include <vector>

#include "resampling/ran.h"

namespace veltro {

class StreamChunks {
 public:
  static constexpr std::int64_t kChunkDraws = 64 * RandomSource::kBlock;
  static constexpr std::int64_t kChunksPerStretch = 128;
  static constexpr std::int64_t kStretchDraws = kChunkDraws * kChunksPerStretch;

  // The stream from origin on (where rnd() call 0 starts), made on up to
  // `parts` threads (base/part_threads.h: fewer if fewer start).
  StreamChunks(const RandomSource& origin, int parts);

  // The generator after `calls` rnd() calls from the origin, as a start
  // (the origin or a chunk's start) and the calls still to make or skip
  // from there, fewer than a chunk's draws. calls must be at least those of
  // the previous call: the rounds before it are dropped.
  void Locate(std::int64_t calls, RandomSource& start, std::int64_t& callsLeft);

 private:
  void NextRound();

  RandomSource origin_;
  std::int64_t originNonzero_ = 0;  // nonzero draws left in the origin's block
  int parts_;
  int round_ = 0;                   // the next round to make
  std::vector<RandomSource> lanes_;  // each thread's generator at the end of its last stretch
  // The current round's chunks, in stream order: their starts (kBlock state
  // words each) and the nonzero draws from the origin before each, with the
  // round's end last.
  std::vector<std::uint32_t> starts_;
  std::vector<std::int64_t> before_;
  std::size_t cursor_ = 0;  // the chunk of the last Locate
};

}  // namespace veltro

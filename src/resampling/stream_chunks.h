// The run's generator stream from a starting point, cut into chunks of base
// draws so that the generator after any number of rnd() calls is found
// without drawing everything before it on one thread.
//
// The stream after the starting point's block is laid out in stretches of
// kStretchDraws draws, each of kChunksPerStretch chunks. The stretches are
// made a round at a time on threads of their own, the next round while the
// caller uses the last: the first round is stretch 0 alone; each later round is `parts` stretches side by side, one per
// thread, each thread reaching its stretch by jump-ahead (MtJump) from the
// one it walked before and walking it, keeping each chunk's start and
// counting its zero draws. The prefix sum of the chunks' nonzero draws then
// places every rnd() call: rnd() draws again only after a 0, so the
// generator after c calls is just past the c-th nonzero draw. A round that
// no thread can take is made where the caller is, with the same result.
// Memory: two rounds of chunk starts, 2 x 512 x 2.5 KB per part.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <vector>

#include "base/part_threads.h"
#include "resampling/ran.h"

namespace veltro {

class StreamChunks {
 public:
  // A unit skips half a chunk on average: a small share of a replicate's
  // draws.
  static constexpr std::int64_t kChunkDraws = 32 * RandomSource::kBlock;
  static constexpr std::int64_t kChunksPerStretch = 512;
  static constexpr std::int64_t kStretchDraws = kChunkDraws * kChunksPerStretch;
  // A thread walks the stream some twenty times as fast as a unit's thread
  // uses it (simulation and HMM): one thread making the stretches keeps
  // ahead of eight using them, with no jumps; each eight more have one more.
  static constexpr int kThreadsPerPart = 8;
  static constexpr int kMostParts = 4;
  static int PartsFor(int threads) {
    return threads <= kThreadsPerPart ? 1 : std::min((threads + kThreadsPerPart - 1) / kThreadsPerPart, kMostParts);
  }

  // The stream from origin on (where rnd() call 0 starts), made `parts`
  // stretches a round (at most kMostParts). Starts making the first round.
  StreamChunks(const RandomSource& origin, int parts);
  StreamChunks(const StreamChunks&) = delete;
  StreamChunks& operator=(const StreamChunks&) = delete;

  // The generator after `calls` rnd() calls from the origin, as a start
  // (the origin or a chunk's start) and the calls still to make or skip
  // from there, no more than a chunk's draws. calls must be at least those of
  // the previous call: the rounds before it are dropped. Waits for the
  // round that holds them; an exception of its making ends up here.
  void Locate(std::int64_t calls, RandomSource& start, std::int64_t& callsLeft);

  // The most a StreamChunks of `parts` parts holds: two rounds of chunk
  // starts and counts, and a generator per part.
  static std::int64_t Bytes(int parts);

 private:
  // A round's chunks in stream order: their starts (kBlock state words
  // each) and their nonzero draws.
  struct Round {
    std::vector<std::uint32_t> starts;
    std::vector<std::int64_t> nonzero;
  };

  void StartRound();  // starts making round made_ into next_
  void TakeRound();   // makes next_ current once it is made, starts the next
  void MakeStretch(std::size_t part);

  RandomSource origin_;
  std::int64_t originNonzero_ = 0;  // nonzero draws left in the origin's block
  int parts_;
  int made_ = 0;                     // the round next_ holds, once made
  std::vector<RandomSource> lanes_;  // each part's generator at the end of its last stretch
  Round current_, next_;
  // Nonzero draws from the origin before each of the current round's
  // chunks, and its end last.
  std::vector<std::int64_t> before_;
  std::size_t cursor_ = 0;                    // the chunk of the last Locate
  std::vector<std::exception_ptr> failures_;  // of the round being made, per part
  std::function<void(std::size_t)> makeStretch_;
  PartThreads making_;  // last: its threads are joined before what they use goes
};

}  // namespace veltro

/*
 * Lays out the generator's stream round by round and finds the place of a given call in it.
 * StartRound has the stretches made into next_ while Locate reads current_ and before_; when a
 * call lies past the current round, TakeRound waits, swaps the two and starts another. While a
 * round is being made, each part writes only its own lane, its own chunks of next_ and its own
 * failure slot, so the parts need no lock.
 */
#include "resampling/stream_chunks.h"

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>
#include <utility>

#include "base/arrays.h"
#include "resampling/mt_jump.h"

namespace veltro {

namespace {

// A jump takes milliseconds to make and a run needs two: each is made once
// per process.
const MtJump& CachedJump(std::uint64_t steps) {
  static std::mutex guard;
  static std::map<std::uint64_t, std::unique_ptr<MtJump>> jumps;
  const std::lock_guard<std::mutex> lock(guard);
  std::unique_ptr<MtJump>& jump = jumps[steps];
  // Made under the lock, so parts asking at once share one jump; entries are never replaced, so
  // the returned reference stays valid.
  if (!jump) jump = std::make_unique<MtJump>(steps);
  return *jump;
}

}  // namespace

StreamChunks::StreamChunks(const RandomSource& origin, int parts)
    : origin_(origin),
      parts_(std::clamp(parts, 1, kMostParts)),
      makeStretch_([this](std::size_t part) { MakeStretch(part); }) {
  RandomSource blockEnd = origin;
  const int left = blockEnd.DrawsLeftInBlock();
  originNonzero_ = left - blockEnd.SkipDrawsCountingZeros(left);
  lanes_.assign(1, blockEnd);
  // With one entry and no round taken, Locate's first call past the origin's block leads to
  // TakeRound.
  before_.assign(1, originNonzero_);
  StartRound();
}

std::int64_t StreamChunks::Bytes(int parts) {
  const std::int64_t chunks = CountOf({std::clamp(parts, 1, kMostParts), kChunksPerStretch});
  const std::int64_t chunkBytes = RandomSource::kBlock * sizeof(std::uint32_t) + 2 * sizeof(std::int64_t);
  return SumOfBytes(CountOf({2, chunks, chunkBytes}), CountOf({kMostParts, sizeof(RandomSource)}));
}

void StreamChunks::Locate(std::int64_t calls, RandomSource& start, std::int64_t& callsLeft) {
  if (calls <= originNonzero_) {
    start = origin_;
    callsLeft = calls;
    return;
  }
  while (calls > before_.back()) TakeRound();
  // The chunk that holds the calls-th nonzero draw.
  while (before_[cursor_ + 1] < calls) ++cursor_;
  // Here before_[cursor_] < calls <= before_[cursor_ + 1]: with before_ 10, 30, 50, call 30 is
  // chunk 0 with 20 left and call 31 is chunk 1 with 1 left.
  start.SetBlockEnd(&current_.starts[cursor_ * RandomSource::kBlock]);
  callsLeft = calls - before_[cursor_];
}

void StreamChunks::StartRound() {
  const std::size_t parts = made_ == 0 ? 1 : static_cast<std::size_t>(parts_);
  if (made_ == 1) lanes_.assign(parts, lanes_[0]);
  const std::size_t chunks = parts * static_cast<std::size_t>(kChunksPerStretch);
  next_.starts.resize(chunks * RandomSource::kBlock);
  next_.nonzero.resize(chunks);
  failures_.assign(parts, nullptr);
  for (std::size_t part = making_.Start(0, parts, 0, makeStretch_); part < parts; ++part) MakeStretch(part);
}

void StreamChunks::TakeRound() {
  // Joined before failures_, next_ or made_ is touched, since the threads use all three.
  making_.Join();
  for (const std::exception_ptr& failure : failures_) {
    if (failure) std::rethrow_exception(failure);
  }
  std::swap(current_, next_);
  const std::int64_t previousEnd = before_.back();
  before_.resize(current_.nonzero.size() + 1);
  before_[0] = previousEnd;
  for (std::size_t c = 0; c < current_.nonzero.size(); ++c) before_[c + 1] = before_[c] + current_.nonzero[c];
  cursor_ = 0;
  // Raised before StartRound, because the number of parts and the jumps both depend on it.
  ++made_;
  StartRound();
}

void StreamChunks::MakeStretch(std::size_t part) {
  // Round 0 is stretch 0; round 1 stretches 1 .. parts, part t's reached
  // from the end of stretch 0 by t stretches; then each part's next
  // stretch lies parts - 1 stretches past the end of its last.
  try {
    RandomSource& lane = lanes_[part];
    if (made_ == 1) {
      for (std::size_t k = 0; k < part; ++k) lane.Jump(CachedJump(kStretchDraws));
    } else if (made_ > 1 && parts_ > 1) {
      // With 3 parts, part 0 ends round 1 after stretch 1 and jumps 2 stretches to begin stretch
      // 4.
      lane.Jump(CachedJump(static_cast<std::uint64_t>(parts_ - 1) * kStretchDraws));
    }
    const std::size_t first = part * static_cast<std::size_t>(kChunksPerStretch);
    for (std::size_t c = first; c < first + kChunksPerStretch; ++c) {
      lane.CopyBlockEnd(&next_.starts[c * RandomSource::kBlock]);
      next_.nonzero[c] = kChunkDraws - lane.SkipDrawsCountingZeros(kChunkDraws);
    }
  } catch (...) {
    // An exception leaving a thread would end the process, so it is stored for TakeRound to
    // rethrow on the caller's thread.
    failures_[part] = std::current_exception();
  }
}

}  // namespace veltro

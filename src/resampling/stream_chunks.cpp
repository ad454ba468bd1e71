#include "resampling/stream_chunks.h"

#include <algorithm>
#include <cstddef>
#include <map>
#include <memory>
#include <mutex>

#include "base/part_threads.h"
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
  if (!jump) jump = std::make_unique<MtJump>(steps);
  return *jump;
}

}  // namespace

StreamChunks::StreamChunks(const RandomSource& origin, int parts) : origin_(origin), parts_(std::max(parts, 1)) {
  RandomSource blockEnd = origin;
  const int left = blockEnd.DrawsLeftInBlock();
  originNonzero_ = left - blockEnd.SkipDrawsCountingZeros(left);
  lanes_.assign(1, blockEnd);
  before_.assign(1, originNonzero_);
}

void StreamChunks::Locate(std::int64_t calls, RandomSource& start, std::int64_t& callsLeft) {
  if (calls <= originNonzero_) {
    start = origin_;
    callsLeft = calls;
    return;
  }
  while (calls > before_.back()) NextRound();
  // The chunk that holds the calls-th nonzero draw.
  while (before_[cursor_ + 1] < calls) ++cursor_;
  start.SetBlockEnd(&starts_[cursor_ * RandomSource::kBlock]);
  callsLeft = calls - before_[cursor_];
}

void StreamChunks::NextRound() {
  // Round 0 is stretch 0; round 1 stretches 1 .. parts, thread t's reached
  // from the end of stretch 0 by t stretches; then each thread's next
  // stretch lies parts - 1 stretches past the end of its last.
  const std::size_t parts = round_ == 0 ? 1 : static_cast<std::size_t>(parts_);
  if (round_ == 1) lanes_.assign(parts, lanes_[0]);
  const std::size_t chunks = parts * static_cast<std::size_t>(kChunksPerStretch);
  starts_.resize(chunks * RandomSource::kBlock);
  std::vector<std::int64_t> nonzero(chunks);
  RunParts(parts, 0, [&](std::size_t t) {
    RandomSource& lane = lanes_[t];
    if (round_ == 1) {
      for (std::size_t k = 0; k < t; ++k) lane.Jump(CachedJump(kStretchDraws));
    } else if (round_ > 1 && parts > 1) {
      lane.Jump(CachedJump((parts - 1) * kStretchDraws));
    }
    for (std::size_t c = t * kChunksPerStretch; c < (t + 1) * kChunksPerStretch; ++c) {
      lane.CopyBlockEnd(&starts_[c * RandomSource::kBlock]);
      nonzero[c] = kChunkDraws - lane.SkipDrawsCountingZeros(kChunkDraws);
    }
  });
  const std::int64_t previousEnd = before_.back();
  before_.resize(chunks + 1);
  before_[0] = previousEnd;
  for (std::size_t c = 0; c < chunks; ++c) before_[c + 1] = before_[c] + nonzero[c];
  cursor_ = 0;
  ++round_;
}

}  // namespace veltro

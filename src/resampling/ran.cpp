#include "resampling/ran.h"

#include <algorithm>
#include <ctime>

#include "base/vector_clones.h"
#include "resampling/mt_jump.h"

namespace veltro {

namespace {

// The output's top 15 bits after the engine's tempering.
inline std::uint16_t TemperedDraw(std::uint32_t y) {
  y ^= y >> 11;
  y ^= (y << 7) & 0x9d2c5680u;
  y ^= (y << 15) & 0xefc60000u;
  y ^= y >> 18;
  return static_cast<std::uint16_t>(y >> 17);
}

// The block loops in AVX-512 or AVX2 are two to three times as fast.

VELTRO_VECTOR_CLONES int ZerosIn(const std::uint16_t* draws, int count) {
  int zeros = 0;
  for (int i = 0; i < count; ++i) zeros += draws[i] == 0 ? 1 : 0;
  return zeros;
}

// The next state of the recurrence and its base draws. The three ranges of
// the recurrence are each free of dependences within a vector's reach, so
// that each loop vectorises.
VELTRO_VECTOR_CLONES void RegenerateBlock(std::uint32_t* state, std::uint16_t* draws) {
  constexpr int kBlock = RandomSource::kBlock;
  constexpr int kFirst = kBlock - kMtShift;  // 227 words whose middle word is still old
  for (int i = 0; i < kFirst; ++i) state[i] = MtTwist(state[i], state[i + 1], state[i + kMtShift]);
  for (int i = kFirst; i < kBlock - 1; ++i) state[i] = MtTwist(state[i], state[i + 1], state[i - kFirst]);
  state[kBlock - 1] = MtTwist(state[kBlock - 1], state[0], state[kMtShift - 1]);
  for (int i = 0; i < kBlock; ++i) draws[i] = TemperedDraw(state[i]);
}

}  // namespace

void RandomSource::Seed(std::uint32_t seed) {
  state_[0] = seed;
  for (int i = 1; i < kBlock; ++i) {
    const std::uint32_t previous = state_[i - 1];
    state_[i] = 1812433253u * (previous ^ (previous >> 30)) + static_cast<std::uint32_t>(i);
  }
  next_ = kBlock;
}

void RandomSource::NextBlock() {
  RegenerateBlock(state_, draws_);
  next_ = 0;
}

void RandomSource::SkipDraws(std::int64_t draws) {
  while (draws > 0) {
    if (next_ == kBlock) NextBlock();
    const int step = static_cast<int>(std::min<std::int64_t>(draws, kBlock - next_));
    next_ += step;
    draws -= step;
  }
}

std::int64_t RandomSource::SkipDrawsCountingZeros(std::int64_t draws) {
  std::int64_t zeros = 0;
  while (draws > 0) {
    if (next_ == kBlock) NextBlock();
    const int step = static_cast<int>(std::min<std::int64_t>(draws, kBlock - next_));
    zeros += ZerosIn(draws_ + next_, step);
    next_ += step;
    draws -= step;
  }
  return zeros;
}

void RandomSource::CopyBlockEnd(std::uint32_t* words) const { std::copy(state_, state_ + kBlock, words); }

void RandomSource::SetBlockEnd(const std::uint32_t* words) {
  std::copy(words, words + kBlock, state_);
  next_ = kBlock;
}

void RandomSource::Jump(const MtJump& jump) { jump.Apply(state_); }

void RandomSource::SkipNonzeroDraws(std::int64_t calls) {
  while (calls > 0) {
    if (next_ == kBlock) NextBlock();
    const int left = kBlock - next_;
    const int nonzero = left - ZerosIn(draws_ + next_, left);
    if (nonzero < calls) {
      // The whole rest of the block is used, trailing zeros included: the
      // next call's first draws would have been them.
      calls -= nonzero;
      next_ = kBlock;
      continue;
    }
    while (calls > 0) {
      if (draws_[next_++] != 0) --calls;
    }
  }
}

std::uint32_t Randomize(RandomSource& random) {
  const auto seed = static_cast<std::uint32_t>(std::time(nullptr));
  random.Seed(seed);
  return seed;
}

}  // namespace veltro

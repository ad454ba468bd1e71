// Random numbers. Every draw of a run comes from one generator, owned by main
// and passed to whatever draws: the 32-bit Mersenne Twister (the sequence of
// std::mt19937, default seed 5489 when not seeded), reduced to a base draw
// 0..32767 by keeping its top 15 bits, so a run with RANDOMIZE 0 gives the
// same files on every platform. (With --stream counter the bootstrap and the
// null data sets draw from counter_stream.h instead.) The draw helpers are
// inline: the simulation makes several per allele copy, locus and replicate.
#pragma once

#include <cstdint>
#include <random>

namespace veltro {

class MtJump;  // resampling/mt_jump.h

// The engine of std::mt19937 with its state held in 32-bit words: the same
// sequence, without the 64-bit words some standard libraries store it in.
using MersenneTwister32 =
    std::mersenne_twister_engine<std::uint32_t, 32, 624, 397, 31, 0x9908b0df, 11, 0xffffffff, 7, 0x9d2c5680,
                                 15, 0xefc60000, 18, 1812433253>;

// The recurrence's new word from its oldest word, the next one and the one
// kMtShift on (the engine's twist).
inline constexpr int kMtShift = 397;
inline std::uint32_t MtTwist(std::uint32_t oldest, std::uint32_t next, std::uint32_t middle) {
  const std::uint32_t y = (oldest & 0x80000000u) | (next & 0x7fffffffu);
  return middle ^ (y >> 1) ^ ((0u - (y & 1u)) & 0x9908b0dfu);
}

// The generator of a run: the sequence of MersenneTwister32, produced a
// block of 624 outputs at a time. A block is regenerated and reduced to base
// draws in plain loops that the compiler vectorises, and a skip over many
// draws (a unit of simulation handed to another thread) only counts the zero
// draws of whole blocks instead of drawing one at a time.
class RandomSource {
 public:
  static constexpr int kBlock = 624;  // outputs per regeneration of the state

  RandomSource() { Seed(5489u); }  // the fixed default sequence
  void Seed(std::uint32_t seed);
  // Next base draw: an integer 0..32767.
  int BaseDraw() {
    if (next_ == kBlock) NextBlock();
    return draws_[next_++];
  }
  // Advances past `draws` base draws.
  void SkipDraws(std::int64_t draws);
  // Advances past `calls` nonzero base draws and every zero draw before the
  // last of them: where that many calls of rnd() leave the generator.
  void SkipNonzeroDraws(std::int64_t calls);
  // Advances past `draws` base draws and returns how many of them were 0.
  std::int64_t SkipDrawsCountingZeros(std::int64_t draws);

  // At the end of a block, every draw of it used, the generator is its 624
  // state words (oldest first) alone; it is set from them, and jumps.
  int DrawsLeftInBlock() const { return kBlock - next_; }
  // Requires DrawsLeftInBlock() == 0; writes kBlock words.
  void CopyBlockEnd(std::uint32_t* words) const;
  // Reads kBlock words; the generator is then at a block end.
  void SetBlockEnd(const std::uint32_t* words);
  // Requires DrawsLeftInBlock() == 0: advances past jump's number of base
  // draws, and is again at a block end.
  void Jump(const MtJump& jump);

 private:
  void NextBlock();  // regenerates the state and its base draws; next_ becomes 0

  std::uint32_t state_[kBlock];
  std::uint16_t draws_[kBlock];  // the base draws of the current state
  int next_ = kBlock;            // the next unused draw in draws_
};

// Seeds the generator with the calendar time in whole seconds and returns
// that seed, so the run can be repeated with it.
std::uint32_t Randomize(RandomSource& random);

// 32768 whatever the platform's own generator range is.
inline constexpr double kDrawDivisor = 32767.0 + 1.0;

// One base draw k: low + (k / 32768) * (high - low).
inline double RandomReal(RandomSource& random, double low, double high) {
  return low + (random.BaseDraw() / kDrawDivisor) * (high - low);
}

// One base draw k: low + trunc((k / 32768) * (high - low + 1)).
inline int RandomInteger(RandomSource& random, int low, int high) {
  const double span = static_cast<double>(high) - static_cast<double>(low) + 1.0;
  return low + static_cast<int>((random.BaseDraw() / kDrawDivisor) * span);
}

// RandomReal(0, 1), drawn again while it is 0.0 or 1.0. RandomReal(0, 1) of
// a base draw k is exactly k / 32768: 0.0 when k is 0 and never 1.0, so the
// test is made on k. Source is the run's generator or any other source of
// base draws (the counter stream's).
template <class Source>
inline double rnd(Source& random) {
  int draw;
  do {
    draw = random.BaseDraw();
  } while (draw == 0);
  return draw / kDrawDivisor;
}

// n trials, each one rnd() counted when strictly below p. Binomial(0, p)
// draws nothing; a p that is not a number counts no trial.
inline int Binomial(RandomSource& random, int n, double p) {
  int count = 0;
  for (int trial = 0; trial < n; ++trial) {
    if (rnd(random) < p) ++count;
  }
  return count;
}

// Advances the generator exactly as `calls` calls of rnd() would: rnd draws
// again only after a base draw of 0 (a base draw never gives 1.0), so the
// base draws need not become doubles.
inline void SkipRnd(RandomSource& random, std::int64_t calls) { random.SkipNonzeroDraws(calls); }

// Advances the generator past `draws` base draws, as that many calls of
// RandomInteger or RandomReal would.
inline void SkipBaseDraws(RandomSource& random, std::int64_t draws) { random.SkipDraws(draws); }

}  // namespace veltro

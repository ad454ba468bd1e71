// Random numbers. Every draw of a run comes from one generator, owned by main
// and passed to whatever draws: std::mt19937 (default seed 5489 when not
// seeded), reduced to a base draw 0..32767 by keeping its top 15 bits, so a run
// with RANDOMIZE 0 gives the same files on every platform.
#pragma once

#include <cstdint>
#include <random>

namespace veltro {

class RandomSource {
 public:
  RandomSource() = default;  // the fixed default sequence
  void Seed(std::uint32_t seed) { engine_.seed(seed); }
  // Next base draw: an integer 0..32767.
  int BaseDraw() { return static_cast<int>(engine_() >> 17); }

 private:
  std::mt19937 engine_;
};

// Seeds the generator with the calendar time in whole seconds.
void Randomize(RandomSource& random);

// One base draw k: low + (k / 32768) * (high - low).
double RandomReal(RandomSource& random, double low, double high);

// One base draw k: low + trunc((k / 32768) * (high - low + 1)).
int RandomInteger(RandomSource& random, int low, int high);

// RandomReal(0, 1), drawn again while it is 0.0 or 1.0.
double rnd(RandomSource& random);

// n trials, each one rnd() counted when strictly below p. Binomial(0, p)
// draws nothing; a p that is not a number counts no trial.
int Binomial(RandomSource& random, int n, double p);

// Advances the generator exactly as `calls` calls of rnd() would.
void SkipRnd(RandomSource& random, std::int64_t calls);

}  // namespace veltro

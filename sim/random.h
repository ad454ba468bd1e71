// Random draws of the simulator. The engine is std::mt19937_64, whose output
// sequence is fixed by the C++ standard; every transform on top of it is
// written out here (no std:: distributions, whose output differs between
// standard libraries), so one seed gives the same cohort with any of them.
#pragma once

#include <cstdint>
#include <random>

namespace veltro::sim {

struct SimRandom {
  explicit SimRandom(std::uint64_t seed) : engine(seed) {}
  std::mt19937_64 engine;
};

// Uniform in [0, 1): the top 53 bits of one engine output.
double Uniform(SimRandom& random);

// Uniform in (0, 1): never 0, so its logarithm is finite.
double OpenUniform(SimRandom& random);

// True with probability p (one Uniform draw; p <= 0 never, p >= 1 always).
bool Bernoulli(SimRandom& random, double p);

// Uniform integer in 0..count-1 for count >= 1 (one Uniform draw).
int UniformIndex(SimRandom& random, int count);

// Standard normal by the polar method: pairs of OpenUniform draws until one
// falls inside the unit circle; one value per call (the partner is dropped).
double Normal(SimRandom& random);

// Gamma(shape, 1) for shape > 0 by Marsaglia and Tsang; a shape below 1 is
// boosted to shape + 1 and scaled by U^(1/shape).
double Gamma(SimRandom& random, double shape);

// Beta(a, b) for a, b > 0, as X / (X + Y) of two Gamma draws.
double Beta(SimRandom& random, double a, double b);

}  // namespace veltro::sim

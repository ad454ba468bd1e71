/*
 * Turns raw engine outputs into the simulator's distributions, each built on simpler ones:
 * uniforms feed Normal, Normal feeds Gamma, and Gamma feeds Beta. The rejection loops consume a
 * varying number of outputs, so adding, dropping or reordering a draw changes what later calls
 * return for the same seed.
 */
#include "random.h"

#include <cmath>

namespace veltro::sim {

double Uniform(SimRandom& random) {
  return static_cast<double>(random.engine() >> 11) * 0x1.0p-53;
}

double OpenUniform(SimRandom& random) {
  // The half step makes the smallest result 2^-54 instead of 0.
  return (static_cast<double>(random.engine() >> 11) + 0.5) * 0x1.0p-53;
}

bool Bernoulli(SimRandom& random, double p) { return Uniform(random) < p; }

int UniformIndex(SimRandom& random, int count) {
  const int index = static_cast<int>(Uniform(random) * count);
  return index < count ? index : count - 1;
}

double Normal(SimRandom& random) {
  for (;;) {
    const double x = 2.0 * OpenUniform(random) - 1.0;
    const double y = 2.0 * OpenUniform(random) - 1.0;
    const double s = x * x + y * y;
    if (s > 0.0 && s < 1.0) return x * std::sqrt(-2.0 * std::log(s) / s);
  }
}

double Gamma(SimRandom& random, double shape) {
  // Recurses once, since shape + 1 is at least 1 for a positive shape; 0.4 draws Gamma(1.4) and
  // scales it by U^2.5.
  if (shape < 1.0) {
    const double boosted = Gamma(random, shape + 1.0);
    return boosted * std::pow(OpenUniform(random), 1.0 / shape);
  }
  const double d = shape - 1.0 / 3.0;
  const double c = 1.0 / std::sqrt(9.0 * d);
  for (;;) {
    const double x = Normal(random);
    const double t = 1.0 + c * x;
    if (t <= 0.0) continue;
    const double v = t * t * t;
    const double u = OpenUniform(random);
    const double x2 = x * x;
    // A cheap acceptance test that often avoids the logarithms below.
    if (u < 1.0 - 0.0331 * x2 * x2) return d * v;
    if (std::log(u) < 0.5 * x2 + d * (1.0 - v + std::log(v))) return d * v;
  }
}

double Beta(SimRandom& random, double a, double b) {
  const double x = Gamma(random, a);
  const double y = Gamma(random, b);
  // Tiny shapes can underflow both draws; the limit is then a coin at the mean.
  if (!(x + y > 0.0)) return Bernoulli(random, a / (a + b)) ? 1.0 : 0.0;
  return x / (x + y);
}

}  // namespace veltro::sim

#include "resampling/ran.h"

#include <ctime>

namespace veltro {

namespace {
// 32768 whatever the platform's own generator range is.
constexpr double kDrawDivisor = 32767.0 + 1.0;
}  // namespace

void Randomize(RandomSource& random) {
  random.Seed(static_cast<std::uint32_t>(std::time(nullptr)));
}

double RandomReal(RandomSource& random, double low, double high) {
  return low + (random.BaseDraw() / kDrawDivisor) * (high - low);
}

int RandomInteger(RandomSource& random, int low, int high) {
  const double span = static_cast<double>(high) - static_cast<double>(low) + 1.0;
  return low + static_cast<int>((random.BaseDraw() / kDrawDivisor) * span);
}

double rnd(RandomSource& random) {
  double value;
  do {
    value = RandomReal(random, 0.0, 1.0);
  } while (value == 0.0 || value == 1.0);
  return value;
}

void SkipRnd(RandomSource& random, std::int64_t calls) {
  for (std::int64_t call = 0; call < calls; ++call) rnd(random);
}

int Binomial(RandomSource& random, int n, double p) {
  int count = 0;
  for (int trial = 0; trial < n; ++trial) {
    if (rnd(random) < p) ++count;
  }
  return count;
}

}  // namespace veltro

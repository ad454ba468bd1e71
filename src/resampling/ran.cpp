#include "resampling/ran.h"

#include <ctime>

namespace veltro {

void Randomize(RandomSource& random) {
  random.Seed(static_cast<std::uint32_t>(std::time(nullptr)));
}

void SkipRnd(RandomSource& random, std::int64_t calls) {
  for (std::int64_t call = 0; call < calls; ++call) rnd(random);
}

}  // namespace veltro

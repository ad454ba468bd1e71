/*
 * Clock seeding of the caller's generator; calls within one second repeat the sequence.
 */
#include "resampling/ran.h"

#include <ctime>

namespace veltro {

std::uint32_t Randomize(RandomSource& random) {
  const auto seed = static_cast<std::uint32_t>(std::time(nullptr));
  random.Seed(seed);
  return seed;
}

}  // namespace veltro

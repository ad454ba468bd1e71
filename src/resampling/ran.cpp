#include "resampling/ran.h"

#include <ctime>

namespace veltro {

void Randomize(RandomSource& random) {
  random.Seed(static_cast<std::uint32_t>(std::time(nullptr)));
}

}  // namespace veltro

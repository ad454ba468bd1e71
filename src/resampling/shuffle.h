// Uniform shuffles from a generator of their own (the run's generator is not
// touched), the same on every platform and standard library.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "resampling/ran.h"

namespace veltro {

// Uniform on 0 .. bound - 1 from whole 32-bit words: the words below 2^32
// mod bound are drawn again, so that every value is equally likely.
inline std::uint32_t UniformBelow(MersenneTwister32& engine, std::uint32_t bound) {
  const std::uint32_t rejected = static_cast<std::uint32_t>(-bound) % bound;
  for (;;) {
    const std::uint32_t word = engine();
    if (word >= rejected) return word % bound;
  }
}

// Fisher-Yates shuffle from the last position down.
template <class T>
void Shuffle(MersenneTwister32& engine, std::vector<T>& values) {
  for (std::size_t i = values.size(); i > 1; --i) {
    const std::size_t j = UniformBelow(engine, static_cast<std::uint32_t>(i));
    std::swap(values[i - 1], values[j]);
  }
}

}  // namespace veltro

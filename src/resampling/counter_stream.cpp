#include "resampling/counter_stream.h"

#include <Random123/philox.h>

#include <algorithm>

#include "base/vector_clones.h"

namespace veltro {

namespace {

using Philox = r123::Philox4x32;  // 10 rounds

inline std::uint16_t BaseDrawOf(std::uint32_t word) { return static_cast<std::uint16_t>(word >> 17); }

Philox::key_type KeyOf(std::uint32_t seed, std::uint32_t purpose, std::uint32_t block) {
  return Philox::key_type{{seed, purpose + (block << 8)}};
}

// The draws of words 0 and 1 of block 0 of count loci, two per locus. One
// Philox call per locus, free of dependences between loci, so that the loop
// vectorises.
VELTRO_PACKING_CLONES void FirstDraws(const std::uint32_t* mapLoci, int count, std::uint32_t member,
                                      std::uint32_t set, std::uint32_t copy, Philox::key_type key,
                                      std::uint16_t* draws) {
  const Philox philox;
  for (int i = 0; i < count; ++i) {
    const Philox::ctr_type words = philox(Philox::ctr_type{{mapLoci[i], member, set, copy}}, key);
    draws[2 * i] = BaseDrawOf(words.v[0]);
    draws[2 * i + 1] = BaseDrawOf(words.v[1]);
  }
}

// Whether any of count draws is zero: a loop of its own, which vectorises
// where a test inside FirstDraws would not.
bool AnyZero(const std::uint16_t* draws, int count) {
  int zeros = 0;
  for (int i = 0; i < count; ++i) zeros |= draws[i] == 0 ? 1 : 0;
  return zeros != 0;
}

}  // namespace

CounterDraws::CounterDraws(const CounterPlace& place, int member)
    : mapLoci_(place.stream->mapLoci.data()),
      loci_(static_cast<int>(place.stream->mapLoci.size())),
      seed_(place.stream->seed),
      purpose_(static_cast<std::uint32_t>(place.purpose)),
      set_(place.set),
      member_(static_cast<std::uint32_t>(member)) {}

void CounterDraws::FillChunk(int l) {
  chunkStart_ = l;
  chunkEnd_ = std::min(l + kChunk, loci_);
  const int count = chunkEnd_ - l;
  FirstDraws(mapLoci_ + l, count, member_, set_, copy_, KeyOf(seed_, purpose_, 0), draws_);
  if (!AnyZero(draws_, 2 * count)) return;
  for (int i = 0; i < count; ++i) {
    if (draws_[2 * i] == 0 || draws_[2 * i + 1] == 0) NonzeroDraws(l + i, draws_ + 2 * i);
  }
}

void CounterDraws::NonzeroDraws(int l, std::uint16_t* two) {
  int found = 0;
  for (std::uint32_t block = 0; found < 2; ++block) {
    const Philox::ctr_type words =
        Philox()(Philox::ctr_type{{mapLoci_[l], member_, set_, copy_}}, KeyOf(seed_, purpose_, block));
    for (int w = 0; w < 4 && found < 2; ++w) {
      const std::uint16_t draw = BaseDrawOf(words.v[w]);
      if (draw != 0) two[found++] = draw;
    }
  }
}

}  // namespace veltro

#include "resampling/counter_stream.h"

#include <Random123/philox.h>

#include <algorithm>
#include <cstdint>

#include "base/vector_clones.h"

namespace veltro {

namespace {

using Philox = r123::Philox4x32;  // 10 rounds

inline std::uint16_t BaseDrawOf(std::uint32_t word) { return static_cast<std::uint16_t>(word >> 17); }

Philox::key_type KeyOf(std::uint32_t seed, std::uint32_t purpose, std::uint32_t block) {
  return Philox::key_type{{seed, purpose + (block << 8)}};
}

// The draws of block 0 of pairs first .. first + count - 1, in order: four
// per pair, map locus 2p's two then 2p + 1's. One Philox call per pair,
// free of dependences between pairs, so that the loop vectorises.
VELTRO_PACKING_CLONES void PairDraws(std::uint32_t first, int count, std::uint32_t member, std::uint32_t set,
                                     std::uint32_t copy, Philox::key_type key, std::uint16_t* draws) {
  const Philox philox;
  for (int i = 0; i < count; ++i) {
    const std::uint32_t pair = first + static_cast<std::uint32_t>(i);
    const Philox::ctr_type words = philox(Philox::ctr_type{{pair, member, set, copy}}, key);
    for (int w = 0; w < 4; ++w) draws[4 * i + w] = BaseDrawOf(words.v[w]);
  }
}

// The same for count loci anywhere in the map: the two draws of each
// locus's own words of its pair's block 0.
VELTRO_PACKING_CLONES void LocusDraws(const std::uint32_t* mapLoci, int count, std::uint32_t member,
                                      std::uint32_t set, std::uint32_t copy, Philox::key_type key,
                                      std::uint16_t* draws) {
  const Philox philox;
  for (int i = 0; i < count; ++i) {
    const Philox::ctr_type words = philox(Philox::ctr_type{{mapLoci[i] >> 1, member, set, copy}}, key);
    const bool odd = (mapLoci[i] & 1u) != 0;
    draws[2 * i] = BaseDrawOf(odd ? words.v[2] : words.v[0]);
    draws[2 * i + 1] = BaseDrawOf(odd ? words.v[3] : words.v[1]);
  }
}

// Whether the count loci are consecutive in the map.
VELTRO_PACKING_CLONES bool Consecutive(const std::uint32_t* mapLoci, int count) {
  int gaps = 0;
  for (int i = 1; i < count; ++i) gaps |= mapLoci[i] != mapLoci[0] + static_cast<std::uint32_t>(i) ? 1 : 0;
  return gaps == 0 && std::int64_t{mapLoci[0]} + count <= std::int64_t{UINT32_MAX} + 1;
}

// Whether any of count draws is zero: a loop of its own, which vectorises
// where a test inside the loops above would not.
VELTRO_PACKING_CLONES bool AnyZero(const std::uint16_t* draws, int count) {
  int zeros = 0;
  for (int i = 0; i < count; ++i) zeros |= draws[i] == 0 ? 1 : 0;
  return zeros != 0;
}

}  // namespace

CounterDraws::CounterDraws(const CounterPlace& place, int member)
    : mapLoci_(place.stream->mapLoci.data()),
      seed_(place.stream->seed),
      purpose_(static_cast<std::uint32_t>(place.purpose)),
      set_(place.set),
      member_(static_cast<std::uint32_t>(member)) {}

int CounterDraws::StartChunk(int l, int loci) {
  const int count = std::min(kChunk, loci - l);
  chunkStart_ = static_cast<std::size_t>(l);
  const Philox::key_type key = KeyOf(seed_, purpose_, 0);
  const std::uint32_t first = mapLoci_[l];
  if (Consecutive(mapLoci_ + l, count)) {
    // Each pair once: the pairs from first's to the last locus's.
    const int pairs = static_cast<int>(((first + static_cast<std::uint32_t>(count - 1)) >> 1) - (first >> 1)) + 1;
    PairDraws(first >> 1, pairs, member_, set_, copy_, key, words_);
    draws_ = words_ + 2 * (first & 1u);
  } else {
    LocusDraws(mapLoci_ + l, count, member_, set_, copy_, key, words_);
    draws_ = words_;
  }
  if (AnyZero(draws_, 2 * count)) {
    for (int i = 0; i < count; ++i) {
      if (draws_[2 * i] == 0 || draws_[2 * i + 1] == 0) NonzeroDraws(l + i, draws_ + 2 * i);
    }
  }
  return l + count;
}

void CounterDraws::NonzeroDraws(int l, std::uint16_t* two) {
  const std::uint32_t locus = mapLoci_[l];
  const int own = 2 * static_cast<int>(locus & 1u);  // the locus's first word of each block
  int found = 0;
  for (std::uint32_t block = 0; found < 2; ++block) {
    const Philox::ctr_type words =
        Philox()(Philox::ctr_type{{locus >> 1, member_, set_, copy_}}, KeyOf(seed_, purpose_, block));
    for (int w = own; w < own + 2 && found < 2; ++w) {
      const std::uint16_t draw = BaseDrawOf(words.v[w]);
      if (draw != 0) two[found++] = draw;
    }
  }
}

}  // namespace veltro

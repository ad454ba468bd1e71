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

// Block 0 of count loci, each in its four words: one Philox call per locus,
// free of dependences between loci, so that the loop vectorises.
VELTRO_VECTOR_CLONES void FirstBlocks(const std::uint32_t* mapLoci, int count, std::uint32_t member, std::uint32_t set,
                                      std::uint32_t copy, Philox::key_type key, std::uint16_t* draws) {
  const Philox philox;
  for (int i = 0; i < count; ++i) {
    const Philox::ctr_type words = philox(Philox::ctr_type{{mapLoci[i], member, set, copy}}, key);
    for (int w = 0; w < 4; ++w) draws[4 * i + w] = BaseDrawOf(words.v[w]);
  }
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
  FirstBlocks(mapLoci_ + l, chunkEnd_ - l, member_, set_, copy_, KeyOf(seed_, purpose_, 0), chunk_);
}

void CounterDraws::NextBlock() {
  ++block_;
  const Philox::ctr_type words =
      Philox()(Philox::ctr_type{{mapLoci_[locus_], member_, set_, copy_}}, KeyOf(seed_, purpose_, block_));
  for (int w = 0; w < 4; ++w) spare_[w] = BaseDrawOf(words.v[w]);
  next_ = spare_;
  end_ = spare_ + 4;
}

}  // namespace veltro

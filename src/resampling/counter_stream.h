// The counter stream (--stream counter): every draw of the bootstrap and of
// the null data sets is a function of the run's seed and of the draw's
// place, so that any unit of simulation starts anywhere, on any thread or
// machine, without generating what comes before it; the run's generator is
// then not cut at all (stream_cut.h).
//
// Generator: Philox4x32-10 (Random123), a keyed bijection of 128-bit
// counters. The place of a draw is its purpose (a bootstrap replicate or a
// null data set), its set (the replicate's or data set's index), its member
// (the individual's index in the data file), the allele copy and the locus's
// index in the whole map, so that a run over some chromosomes draws for its
// loci the numbers a run over the whole map draws:
//   counter = {map locus, member, set, copy},  key = {seed, purpose + 256 * block}.
// Blocks 0, 1, ... of one place, copy and locus give four 32-bit words
// each, every word one base draw (its top 15 bits, 0..32767), in word order.
// The rnd() calls of that copy and locus (the ancestry state, then the
// allele) take those draws in order, each redrawing a zero just as from the
// run's generator, so the distributions and the redraws are exactly those of
// the default stream; only the numbers differ.
//
// The other draws of a run keep the run's generator in either mode: the
// initial states (resampling/init.h) decide no output and are drawn once, on
// the calling thread, before anything is simulated; the permutations
// (resampling/permutation.h) shuffle from a generator of their own, seeded
// by --permutation-seed, in a cheap ordered step ahead of the costly part
// that the threads share.
#pragma once

#include <cstdint>
#include <vector>

namespace veltro {

// What a draw is for: the first word of its key beside the seed.
enum class DrawPurpose : std::uint32_t { kBootstrap = 1, kNullDataSet = 2 };

// The stream of a run: its seed and the numbering of its loci in the map.
struct CounterStream {
  std::uint32_t seed = 5489;           // the run's seed (--seed, RANDOMIZE's clock, or the default)
  std::vector<std::uint32_t> mapLoci;  // per locus of the run, its index in the whole map
};

// Every member's draws for one set: a bootstrap replicate or a null data set.
struct CounterPlace {
  const CounterStream* stream = nullptr;
  DrawPurpose purpose = DrawPurpose::kBootstrap;
  std::uint32_t set = 0;  // the replicate or data set
};

// The draws of one member at one place, copy by copy and locus by locus.
// The first blocks of a run of loci are made together (a loop the compiler
// vectorises); a further block only when a locus's four draws run out.
// Holds pointers into itself, so it is not copied.
class CounterDraws {
 public:
  static constexpr int kChunk = 64;  // loci whose first blocks are made together

  // place.stream must outlive this and hold one map index per locus drawn.
  CounterDraws(const CounterPlace& place, int member);
  CounterDraws(const CounterDraws&) = delete;
  CounterDraws& operator=(const CounterDraws&) = delete;

  // The next draws are those of copy `copy`; a locus must start first.
  void StartCopy(int copy) {
    copy_ = static_cast<std::uint32_t>(copy);
    chunkEnd_ = chunkStart_;
  }
  // The next draws are those of the current copy at locus l of the run (0
  // .. loci - 1), from its block 0 on.
  void StartLocus(int l) {
    if (static_cast<unsigned>(l - chunkStart_) >= static_cast<unsigned>(chunkEnd_ - chunkStart_)) FillChunk(l);
    next_ = chunk_ + 4 * (l - chunkStart_);
    end_ = next_ + 4;
    locus_ = l;
    block_ = 0;
  }
  // The next base draw of the current copy and locus: 0..32767.
  int BaseDraw() {
    if (next_ == end_) NextBlock();
    return *next_++;
  }

 private:
  void FillChunk(int l);  // block 0 of loci l .. l + kChunk - 1 (those there are)
  void NextBlock();       // the current locus's next block into spare_

  const std::uint32_t* mapLoci_;
  int loci_;
  std::uint32_t seed_, purpose_, set_, member_;
  std::uint32_t copy_ = 0;
  int chunkStart_ = 0, chunkEnd_ = 0;  // the loci in chunk_
  int locus_ = 0;
  std::uint32_t block_ = 0;            // the current locus's block last made
  const std::uint16_t* next_ = nullptr;
  const std::uint16_t* end_ = nullptr;
  std::uint16_t chunk_[4 * kChunk];
  std::uint16_t spare_[4];
};

}  // namespace veltro

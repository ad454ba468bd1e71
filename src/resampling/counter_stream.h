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
// index m in the whole map, so that a run over some chromosomes draws for its
// loci the numbers a run over the whole map draws. Two neighbouring loci of
// the map share a counter, each with two of its four 32-bit words (the
// simulation takes two draws per copy and locus, and a call per locus would
// cost twice as much):
//   counter = {m / 2, member, set, copy},  key = {seed, purpose + 256 * block};
// blocks 0, 1, ... give locus m words 2 (m mod 2) and 2 (m mod 2) + 1 of
// each, every word one base draw (its top 15 bits, 0..32767). The rnd()
// calls of a copy and locus (the ancestry state, then the allele) take its
// draws in that order, each redrawing a zero just as from the run's
// generator, so the distributions and the redraws are exactly those of the
// default stream; only the numbers differ.
//
// The other draws of a run keep the run's generator in either mode: the
// initial states (resampling/init.h) decide no output and are drawn once, on
// the calling thread, before anything is simulated; the permutations
// (resampling/permutation.h, freedman_lane.h) shuffle from a generator of
// their own, seeded by --permutation-seed, in a cheap ordered step ahead of
// the costly part that the threads share.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace veltro {

// What a draw is for: the low byte of its key's second word (the first word
// is the seed).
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

// The draws of one member at one place, copy by copy and locus by locus:
// the first two nonzero base draws of each copy and locus, which are what
// its two rnd() calls take (a zero draw passed over here, as rnd() passes
// it over). The simulation takes at most two per copy and locus. The first
// blocks of a chunk of loci are made in one loop that the compiler
// vectorises, each pair of consecutive map loci once; a locus with a zero among its
// first two draws takes its further words one by one. Holds a pointer into
// itself, so it is not copied.
class CounterDraws {
 public:
  static constexpr int kChunk = 256;  // the most loci of a chunk

  // place.stream must outlive this and hold one map index per locus drawn.
  CounterDraws(const CounterPlace& place, int member);
  CounterDraws(const CounterDraws&) = delete;
  CounterDraws& operator=(const CounterDraws&) = delete;

  // The next draws are those of copy `copy`; a chunk must start first.
  void StartCopy(int copy) { copy_ = static_cast<std::uint32_t>(copy); }
  // Makes the draws of the current copy at the chunk of loci l .. end - 1
  // and returns end: at most l + kChunk and at most loci, the number of loci
  // simulated.
  int StartChunk(int l, int loci);
  // The next draws are those of the current copy at locus l, one of the
  // current chunk's.
  void StartLocus(int l) { next_ = draws_ + 2 * (static_cast<std::size_t>(l) - chunkStart_); }
  // The next nonzero base draw of the current copy and locus: 1..32767; at
  // most two per locus.
  int BaseDraw() { return *next_++; }

 private:
  void NonzeroDraws(int l, std::uint16_t* two);  // by blocks, for a locus with a zero draw

  const std::uint32_t* mapLoci_;
  std::uint32_t seed_, purpose_, set_, member_;
  std::uint32_t copy_ = 0;
  // The first locus of the chunk in draws_; not of type int, which the
  // simulation's stores could alias, so that its loop keeps it in a register.
  std::size_t chunkStart_ = 0;
  const std::uint16_t* next_ = nullptr;
  std::uint16_t* draws_ = words_;  // two per locus of the chunk, in words_
  // The draws of the chunk's pairs of map loci: one pair more than half its
  // loci when the first is odd (its partner's words come first).
  std::uint16_t words_[4 * ((kChunk + 1) / 2 + 1)];
};

}  // namespace veltro

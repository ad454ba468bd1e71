// The run's random stream cut into units (individuals, or an individual's
// replicates) that may be simulated on several threads. Each unit's rnd()
// calls are fixed in number (SimulationDraws), so in claim order a unit's
// start is the number of calls before it; StreamChunks turns that into a
// chunk's start, made on several threads, and the calls from there to the
// unit's first, which the unit skips on its own thread before it draws. On
// one thread the units take their draws straight from the generator, which
// then needs no copies and no skipping. With the counter stream
// (counter_stream.h) nothing is cut: a unit's draws are those of its
// places, on any thread, and a claim takes nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <optional>
#include <vector>

#include "resampling/counter_stream.h"
#include "resampling/ran.h"
#include "resampling/stream_chunks.h"

namespace veltro {

// What SimulateData draws set k of a unit from (a replicate or null data
// set): the unit's generator, its sets in order, whatever k is ...
struct SequentialSets {
  RandomSource& random;
  RandomSource& ForSet(std::int64_t) const { return random; }
};

// ... or set k's place in the counter stream.
struct CounterSets {
  const CounterStream* stream;
  DrawPurpose purpose;
  CounterPlace ForSet(std::int64_t set) const { return {stream, purpose, static_cast<std::uint32_t>(set)}; }
};

// Where a claimed unit's draws start: a generator and the rnd() calls it
// still skips.
struct UnitStart {
  RandomSource random;
  std::int64_t callsToSkip = 0;
};

// The rnd() calls of each of a data set's members, counted at its first
// claim only: the null data sets claim every member once per data set.
class CountedOnce {
 public:
  explicit CountedOnce(std::size_t members) : calls_(members, -1) {}
  // Member j's calls: count() the first time, then that number again.
  template <class Count>
  std::int64_t operator()(std::size_t j, Count&& count) {
    std::int64_t& calls = calls_[j];
    if (calls < 0) calls = count();
    return calls;
  }

 private:
  std::vector<std::int64_t> calls_;
};

class StreamCut {
 public:
  // counter, when not null, is the run's counter stream, which every draw
  // of the units comes from, for purpose; random is then left as it is.
  StreamCut(RandomSource& random, const CounterStream* counter, DrawPurpose purpose, int threads)
      : random_(random), counter_(counter), purpose_(purpose), direct_(threads <= 1) {
    if (!direct_ && counter_ == nullptr) chunks_.emplace(random, StreamChunks::PartsFor(threads));
  }
  StreamCut(const StreamCut&) = delete;
  StreamCut& operator=(const StreamCut&) = delete;

  // Where the stream was cut, the generator is left past every claimed
  // unit's calls, as on one thread; a run ending on an exception leaves it.
  ~StreamCut() {
    if (!chunks_ || std::uncaught_exceptions() > exceptions_) return;
    UnitStart end;
    chunks_->Locate(calls_, end.random, end.callsToSkip);
    SkipRnd(end.random, end.callsToSkip);
    random_ = end.random;
  }

  // In claim order: the unit's start into unitStart, and the count past the
  // unit's rnd() calls, rndCalls(): called only where the stream is cut.
  template <class Count>
  void Claim(UnitStart& unitStart, Count&& rndCalls) {
    if (!chunks_) return;
    chunks_->Locate(calls_, unitStart.random, unitStart.callsToSkip);
    calls_ += rndCalls();
  }

  // Calls simulate(sets) with the sets (SequentialSets or CounterSets) of
  // the unit that claimed into unitStart, on the unit's thread.
  template <class Simulate>
  void ForUnit(UnitStart& unitStart, Simulate&& simulate) {
    if (counter_ != nullptr) {
      simulate(CounterSets{counter_, purpose_});
    } else {
      simulate(SequentialSets{SequentialUnit(unitStart)});
    }
  }

  // The generator of the unit that claimed into unitStart, for a cut made
  // without the counter stream (a unit of the counter stream has no one
  // generator), on the unit's thread.
  RandomSource& SequentialUnit(UnitStart& unitStart) {
    if (direct_) return random_;
    SkipRnd(unitStart.random, unitStart.callsToSkip);
    unitStart.callsToSkip = 0;
    return unitStart.random;
  }

 private:
  RandomSource& random_;
  const CounterStream* counter_;
  DrawPurpose purpose_;
  bool direct_;
  std::optional<StreamChunks> chunks_;  // where the stream is cut
  std::int64_t calls_ = 0;              // the rnd() calls claimed so far
  int exceptions_ = std::uncaught_exceptions();
};

}  // namespace veltro

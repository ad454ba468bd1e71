// The run's random stream cut into units (individuals, or an individual's
// replicates) that may be simulated on several threads. Each unit's draws are
// fixed in number (SimulationDraws), so in claim order the generator is
// copied at the unit's start and moved past its draws; the copy simulates the
// unit. On one thread the units take their draws straight from the
// generator, which then needs no copies and no skipping. With the counter
// stream (counter_stream.h) nothing is cut: a unit's draws are those of its
// places, on any thread, and a claim takes nothing.
#pragma once

#include <cstdint>

#include "resampling/counter_stream.h"
#include "resampling/ran.h"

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

class StreamCut {
 public:
  // counter, when not null, is the run's counter stream, which every draw
  // of the units comes from, for purpose; random is then left as it is.
  StreamCut(RandomSource& random, const CounterStream* counter, DrawPurpose purpose, int threads)
      : random_(random), counter_(counter), purpose_(purpose), direct_(threads <= 1) {}

  // In claim order: the unit's start into unitStart, and the generator past
  // the unit's rnd() calls, rndCalls(): called only where the stream is cut.
  template <class Count>
  void Claim(RandomSource& unitStart, Count&& rndCalls) {
    if (direct_ || counter_ != nullptr) return;
    unitStart = random_;
    SkipRnd(random_, rndCalls());
  }

  // Calls simulate(sets) with the sets (SequentialSets or CounterSets) of
  // the unit that claimed into unitStart.
  template <class Simulate>
  void ForUnit(RandomSource& unitStart, Simulate&& simulate) {
    if (counter_ != nullptr) {
      simulate(CounterSets{counter_, purpose_});
    } else {
      simulate(SequentialSets{direct_ ? random_ : unitStart});
    }
  }

 private:
  RandomSource& random_;
  const CounterStream* counter_;
  DrawPurpose purpose_;
  bool direct_;
};

}  // namespace veltro

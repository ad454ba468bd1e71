// The run's random stream cut into units (individuals, or an individual's
// replicates) that may be simulated on several threads. Each unit's draws are
// fixed in number (SimulationDraws), so in claim order the generator is
// copied at the unit's start and moved past its draws; the copy simulates the
// unit. On one thread the units take their draws straight from the
// generator, which then needs no copies and no skipping.
#pragma once

#include <cstdint>

#include "resampling/ran.h"

namespace veltro {

class StreamCut {
 public:
  StreamCut(RandomSource& random, int threads) : random_(random), direct_(threads <= 1) {}

  // In claim order: the unit's start into unitStart, and the generator past
  // the unit's rnd() calls.
  void Claim(RandomSource& unitStart, std::int64_t rndCalls) {
    if (direct_) return;
    unitStart = random_;
    SkipRnd(random_, rndCalls);
  }

  // The generator the unit claimed into unitStart draws from.
  RandomSource& ForUnit(RandomSource& unitStart) { return direct_ ? random_ : unitStart; }

 private:
  RandomSource& random_;
  bool direct_;
};

}  // namespace veltro

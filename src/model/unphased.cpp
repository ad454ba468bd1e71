// The unphased kernel (model/unphased_chains.h) built plain, and its entry
// points.
#include "model/kernel.h"
#include "model/unphased_chains.h"

namespace veltro {

// Runs the forward pass alone, over the whole genome, as a flight of one plain double: it fills
// work's forward values and scale factors and leaves its posteriors as they were.
void UnphasedForward(const Settings& s, int n, const InputData& data, const Estimates& e, const int* copies,
                     HmmWork& work) {
  ForwardPairs<double, 1>(PairModelOf(s, n, data, e, LocusSpan{0, s.NUMLOCI}),
                          FlightAt<PairArrays, double>(0, 1, 1, [&](int) { return PairArraysOf(s, copies, work, 0); }));
}

void UnphasedSets(const Settings& s, int n, const InputData& data, const Estimates& e, const int* const* copies,
                  int sets, HmmWork* work, LocusSpan span, ChainLanes lanes) {
  // Fewer sets than kVectorLanes take the plain path even when kAvx2 is asked for.
  if (lanes == ChainLanes::kAvx2 && sets >= kVectorLanes) {
    UnphasedSetsAvx2(s, n, data, e, copies, sets, work, span);
  } else {
    AnalysePairSets<double>(s, n, data, e, copies, sets, work, span);
  }
}

}  // namespace veltro

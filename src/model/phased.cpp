// The phased kernel (model/phased_chains.h) built plain, and its entry
// points.
#include "model/kernel.h"
#include "model/phased_chains.h"

namespace veltro {

void PhasedForward(const Settings& s, int n, const Estimates& e, const int* copies, HmmWork& work) {
  // The genome is taken here as one chain, whatever estimates.Chains holds. Each copy runs as a
  // lone plain lane and fills its own stretch of ScaleFactors, so LogLikelihood can sum over the
  // copies.
  const CopyModel m = CopyModelOf(s, n, e, LocusSpan{0, s.NUMLOCI});
  for (int line = 0; line < s.LINES; ++line) {
    ForwardCopies<double, 1>(
        m, FlightAt<CopyArrays, double>(0, 1, 1, [&](int) { return CopyArraysOf(s, copies, line, work, 0); }));
  }
}

void PhasedSets(const Settings& s, int n, const Estimates& e, const int* const* copies, int sets,
                HmmWork* work, LocusSpan span, ChainLanes lanes) {
  // With LINES = 2, one set gives 2 chains and runs plain, while two sets give 4 and fill a
  // vector.
  if (lanes == ChainLanes::kAvx2 && sets * s.LINES >= kVectorLanes) {
    PhasedSetsAvx2(s, n, e, copies, sets, work, span);
  } else {
    AnalyseCopySets<double>(s, n, e, copies, sets, work, span);
  }
}

}  // namespace veltro

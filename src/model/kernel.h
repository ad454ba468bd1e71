// Pieces shared by the two-population kernels of the ancestry HMM
// (model/phased.cpp, model/unphased.cpp): the transition kernel of one copy
// between two loci, the zero-likelihood report and the kernels' entry
// points. The model and its precision rules are in model/hmm.h; what the
// kernels share over lane packs in model/chains.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "config/params.h"
#include "base/arrays.h"
#include "model/hmm.h"

namespace veltro {

// K(x -> y) = (1 - c) q_y + c [x == y] for two populations, entry [x][y],
// each formed as (1 - c) * q_y with c then added to the kept ones.
struct CopyKernel {
  double from[2][2];
};

inline CopyKernel KernelAt(double retention, double q0, double q1) {
  const double moved0 = (1.0 - retention) * q0;
  const double moved1 = (1.0 - retention) * q1;
  return CopyKernel{{{moved0 + retention, moved1}, {moved0, moved1 + retention}}};
}

// A population whose proportion is exactly 0 is never entered: every state
// with a copy from it has forward value exactly 0 at every locus, and every
// transition from a state that can be reached into it is exactly 0. The
// backward recursion would still carry such a state's value, undamped by any
// forward mass, until it overflows and 0 * infinity spoils the products; it
// is held at 0 instead (HeldBackward, model/chains.h). Where the recursion
// stays finite every product it enters is 0 either way, so no bit changes.
inline bool Reachable(double q) { return q != 0.0; }

// Products below this sum are divided by it before normalising, so that they
// keep their precision (NormaliseProducts, model/chains.h).
constexpr double kTinySum = 1e-50;

// Ends the run with a DeferredFailure: "Zero likelihood! \n\n" and a line
// naming individual n and the locus where the copy's likelihood vanished: the
// first locus whose scale factor (of the chain's `loci` in `scale`) is not a
// positive finite number, else failedLocus, where normalising failed first;
// both counted from the chain's first locus `first` in the genome.
[[noreturn]] void ZeroLikelihood(int n, const double* scale, int loci, int failedLocus, int first);

// The locus where a copy's likelihood vanished: the first of `loci` whose
// scale factor is not a positive finite number, else failedLocus.
int OriginOfZeroLikelihood(const double* scale, int loci, int failedLocus);

// Row n of Q.
inline const double* ProportionsOf(const Settings& s, const Estimates& e, int n) {
  return e.Q.data() + static_cast<std::size_t>(static_cast<std::int64_t>(n) * s.MAXPOPS);
}

// The forward pass of individual n (MyForward).
void PhasedForward(const Settings& s, int n, const Estimates& e, const int* copies, HmmWork& work);
void UnphasedForward(const Settings& s, int n, const InputData& data, const Estimates& e, const int* copies,
                     HmmWork& work);

// How the chains of a flight (model/chains.h) are carried: one per double
// (the plain code), or four per AVX2 vector (only where the processor has
// AVX2). Both give the same bits.
enum class ChainLanes { kPlain, kAvx2 };
constexpr int kVectorLanes = 4;  // chains per AVX2 vector

// kAvx2 where the processor has AVX2, else kPlain.
ChainLanes FastestChainLanes();

// The two passes and the posteriors over span of `sets` genotype sets of
// individual n (MyHMMSets), set r read from copies[r] and written to
// work[r].Posteriors (layouts in model/hmm.h), carried as `lanes` says
// (kAvx2 requires a processor with AVX2; fewer chains than fill one vector
// run plain, which is faster for them); a zero likelihood ends the run,
// naming the locus of the genome.
void PhasedSets(const Settings& s, int n, const Estimates& e, const int* const* copies, int sets,
                HmmWork* work, LocusSpan span, ChainLanes lanes);
void UnphasedSets(const Settings& s, int n, const InputData& data, const Estimates& e, const int* const* copies,
                  int sets, HmmWork* work, LocusSpan span, ChainLanes lanes);

// The same with four chains per AVX2 vector (model/chains_avx2.cpp); these
// require a processor with AVX2.
void PhasedSetsAvx2(const Settings& s, int n, const Estimates& e, const int* const* copies, int sets,
                    HmmWork* work, LocusSpan span);
void UnphasedSetsAvx2(const Settings& s, int n, const InputData& data, const Estimates& e,
                      const int* const* copies, int sets, HmmWork* work, LocusSpan span);

}  // namespace veltro

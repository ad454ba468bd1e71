// The two kernels (model/phased_chains.h, model/unphased_chains.h) built for
// AVX2, four chains per vector. Every other header comes first, built as
// everywhere else; only what follows the target switch is built for AVX2,
// and all of it but the two entry points has internal linkage (model/lanes.h).
// Where the processor is not x86-64 the entry points are never called
// (FastestChainLanes) and run the plain kernels.
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "base/phase_rows.h"
#include "model/hmm.h"
#include "model/kernel.h"

#if defined(__x86_64__)
#include <immintrin.h>

#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2")
#endif
#define VELTRO_LANES_AVX2 1
#endif

#include "model/phased_chains.h"
#include "model/unphased_chains.h"

namespace veltro {

#if VELTRO_LANES_AVX2
using ChainPack = __m256d;
#else
using ChainPack = double;
#endif

void PhasedSetsAvx2(const Settings& s, int n, const Estimates& e, const int* const* copies, int sets,
                    HmmWork* work, LocusSpan span) {
  AnalyseCopySets<ChainPack>(s, n, e, copies, sets, work, span);
}

void UnphasedSetsAvx2(const Settings& s, int n, const InputData& data, const Estimates& e,
                      const int* const* copies, int sets, HmmWork* work, LocusSpan span) {
  AnalysePairSets<ChainPack>(s, n, data, e, copies, sets, work, span);
}

}  // namespace veltro

#if VELTRO_LANES_AVX2
#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif
#endif

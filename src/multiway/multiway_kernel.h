// Pieces shared by the K-population kernels (multiway/phased_kernel.cpp,
// multiway/pair_kernel.cpp): the copy's transition kernel for a fixed K, the
// choice of the compiled K and the zero-likelihood report. The single-precision
// sum, the unreachable states and the normalisation are those of the
// two-population kernels (model/kernel.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "model/kernel.h"
#include "multiway/multiway_hmm.h"

namespace veltro {

// K(x -> y) = (1 - c) q_y + c [x == y], entry [x][y], each formed as
// (1 - c) * q_y with c then added to the kept ones (as KernelAt).
template <int K>
struct PopulationKernel {
  double from[K][K];
};

template <int K>
inline PopulationKernel<K> PopulationKernelAt(double retention, const double (&q)[K]) {
  PopulationKernel<K> kernel;
  for (int y = 0; y < K; ++y) {
    const double moved = (1.0 - retention) * q[y];
    for (int x = 0; x < K; ++x) kernel.from[x][y] = x == y ? moved + retention : moved;
  }
  return kernel;
}

// Member n's proportions, copied out of the model.
template <int K>
inline void MemberProportions(const MultiwayModel& m, int n, double (&q)[K]) {
  const double* row = m.Q + static_cast<std::size_t>(std::int64_t{n} * K);
  for (int k = 0; k < K; ++k) q[k] = row[k];
}

// Ends the run: K must be 2 to 8.
[[noreturn]] void UnsupportedPopulations(int populations);

// Calls run(std::integral_constant<int, K>{}) for the model's K, so that the
// kernels keep their states in fixed-size arrays; a K outside 2 .. 8 ends the
// run with a DeferredFailure.
template <class Run>
void WithPopulations(int populations, Run run) {
  switch (populations) {
    case 2: return run(std::integral_constant<int, 2>{});
    case 3: return run(std::integral_constant<int, 3>{});
    case 4: return run(std::integral_constant<int, 4>{});
    case 5: return run(std::integral_constant<int, 5>{});
    case 6: return run(std::integral_constant<int, 6>{});
    case 7: return run(std::integral_constant<int, 7>{});
    case 8: return run(std::integral_constant<int, 8>{});
    default: UnsupportedPopulations(populations);
  }
}

// Ends the run with a DeferredFailure naming member n and the locus where its
// likelihood vanished (as ZeroLikelihood, for K populations).
[[noreturn]] void MultiwayZeroLikelihood(int n, const double* scale, int loci, int failedLocus);

// The two passes for one member (MultiwayHmm), by kind of data.
void MultiwayPhased(const MultiwayModel& m, int n, const int* copies, MultiwayWork& work);
void MultiwayUnphased(const MultiwayModel& m, int n, const int* copies, MultiwayWork& work);

}  // namespace veltro

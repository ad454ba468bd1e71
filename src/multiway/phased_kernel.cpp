// The K-state kernel of phased data: each allele copy a chain of its own, run
// forward, then backward with the posteriors formed as each locus is reached,
// so that backward values live only in locals. The copies of a member share
// everything but their alleles, so they run side by side as lanes, each lane
// with the same operations as a lone copy.
#include <cstddef>
#include <cstdint>

#include "model/chains.h"
#include "multiway/multiway_kernel.h"

namespace veltro {

namespace {

// What the copies of one member share.
template <int K>
struct CopyChain {
  const double* P;
  std::int64_t slots;
  int missing;
  const double* retention;
  double q[K];
  bool reachable[K];  // population k's proportion is not 0
  int loci;
};

// Where one copy's values are: its allele codes, its K forward values and
// posteriors per locus, its scale factors.
struct ChainArrays {
  const int* genotypes;
  double* F;
  double* scale;
  double* posterior;
};

template <int K>
CopyChain<K> ChainOf(const MultiwayModel& m, int n) {
  CopyChain<K> chain{m.P, m.slots, m.missing, m.retention, {}, {}, m.loci};
  MemberProportions(m, n, chain.q);
  for (int k = 0; k < K; ++k) chain.reachable[k] = Reachable(chain.q[k]);
  return chain;
}

template <int K>
ChainArrays ArraysOf(const MultiwayModel& m, const int* copies, int line, MultiwayWork& work) {
  const std::size_t loci = static_cast<std::size_t>(m.loci) * static_cast<std::size_t>(line);
  return ChainArrays{copies + loci, work.ForwardProbs.data() + K * loci, work.ScaleFactors.data() + loci,
                     work.Posteriors.data() + K * loci};
}

// e_l(k): the frequency of the copy's allele in population k, 1 when missing.
template <int K>
inline void Emissions(const CopyChain<K>& m, int g, int l, double (&e)[K]) {
  if (g == m.missing) {
    for (double& value : e) value = 1.0;
    return;
  }
  const double* row = m.P + static_cast<std::int64_t>(K) * l * m.slots + g;
  for (int k = 0; k < K; ++k) e[k] = row[k * m.slots];
}

// Scales K unscaled values by the reciprocal of their double sum and stores
// them at F.
template <int K>
inline void ScaleAndStore(double (&f)[K], double& scale, double* F) {
  double sum = 0.0;
  for (double value : f) sum += value;
  scale = 1.0 / sum;
  for (int k = 0; k < K; ++k) F[k] = f[k] *= scale;
}

template <int K, int Lanes>
void ForwardChains(const CopyChain<K>& m, const ChainArrays (&copy)[Lanes]) {
  double f[Lanes][K];
  for (int c = 0; c < Lanes; ++c) {
    double e[K];
    Emissions(m, copy[c].genotypes[0], 0, e);
    for (int k = 0; k < K; ++k) f[c][k] = m.q[k] * e[k];
    ScaleAndStore(f[c], copy[c].scale[0], copy[c].F);
  }
  for (int l = 1; l < m.loci; ++l) {
    const PopulationKernel<K> T = PopulationKernelAt(m.retention[l], m.q);
    for (int c = 0; c < Lanes; ++c) {
      double e[K];
      Emissions(m, copy[c].genotypes[l], l, e);
      double next[K];
      for (int y = 0; y < K; ++y) {
        float sum = 0.0f;
        for (int x = 0; x < K; ++x) sum = AddSingle(sum, f[c][x] * T.from[x][y]);
        next[y] = static_cast<double>(sum) * e[y];
      }
      for (int k = 0; k < K; ++k) f[c][k] = next[k];
      ScaleAndStore(f[c], copy[c].scale[l], copy[c].F + std::size_t{K} * l);
    }
  }
}

// Normalises F * B of locus l into the copy's posteriors; on failure records
// the locus (the pass runs downwards, so the lowest remains).
template <int K>
inline void PosteriorAt(const ChainArrays& copy, int l, const double (&b)[K], int& failed) {
  const double* F = copy.F + std::size_t{K} * l;
  double product[K];
  for (int k = 0; k < K; ++k) product[k] = F[k] * b[k];
  double normalised[K];
  if (!NormaliseProducts(product, normalised)) {
    failed = l;
    return;
  }
  for (int k = 0; k < K; ++k) copy.posterior[std::size_t{K} * l + k] = normalised[k];
}

template <int K, int Lanes>
void BackwardChains(const CopyChain<K>& m, const ChainArrays (&copy)[Lanes], int (&failed)[Lanes]) {
  const int last = m.loci - 1;
  double b[Lanes][K];
  for (int c = 0; c < Lanes; ++c) {
    failed[c] = -1;
    for (int k = 0; k < K; ++k) b[c][k] = HeldBackward(m.reachable[k], copy[c].scale[last]);
    PosteriorAt(copy[c], last, b[c], failed[c]);
  }
  for (int l = last - 1; l >= 0; --l) {
    const PopulationKernel<K> T = PopulationKernelAt(m.retention[l + 1], m.q);
    for (int c = 0; c < Lanes; ++c) {
      double e[K];
      Emissions(m, copy[c].genotypes[l + 1], l + 1, e);
      double previous[K];
      for (int x = 0; x < K; ++x) {
        float sum = 0.0f;
        for (int y = 0; y < K; ++y) sum = AddSingle(sum, (b[c][y] * T.from[x][y]) * e[y]);
        previous[x] = HeldBackward(m.reachable[x], static_cast<double>(sum) * copy[c].scale[l]);
      }
      for (int k = 0; k < K; ++k) b[c][k] = previous[k];
      PosteriorAt(copy[c], l, b[c], failed[c]);
    }
  }
}

// Both passes for Lanes copies from `first` on; a zero likelihood is
// reported for the first of them that has one.
template <int K, int Lanes>
void AnalyseChains(const MultiwayModel& model, int n, const CopyChain<K>& m, const int* copies, int first,
                   MultiwayWork& work) {
  ChainArrays copy[Lanes];
  for (int c = 0; c < Lanes; ++c) copy[c] = ArraysOf<K>(model, copies, first + c, work);
  ForwardChains(m, copy);
  int failed[Lanes];
  BackwardChains(m, copy, failed);
  for (int c = 0; c < Lanes; ++c) {
    if (failed[c] >= 0) MultiwayZeroLikelihood(n, copy[c].scale, m.loci, failed[c]);
  }
}

}  // namespace

void MultiwayPhased(const MultiwayModel& model, int n, const int* copies, MultiwayWork& work) {
  WithPopulations(model.populations, [&](auto populations) {
    constexpr int K = decltype(populations)::value;
    const CopyChain<K> m = ChainOf<K>(model, n);
    int first = 0;
    for (; first + 2 <= model.lines; first += 2) AnalyseChains<K, 2>(model, n, m, copies, first, work);
    if (first < model.lines) AnalyseChains<K, 1>(model, n, m, copies, first, work);
  });
}

}  // namespace veltro

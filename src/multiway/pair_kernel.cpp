// The K^2-state kernel of unphased diploid data: the state is the ordered
// pair (i, j) of the populations of copies 0 and 1, numbered K i + j.
// Forward, then backward with the posteriors formed as each locus is reached,
// so that backward values live only in locals.
#include <cstddef>
#include <cstdint>

#include "model/chains.h"
#include "multiway/multiway_kernel.h"

namespace veltro {

namespace {

template <int K>
constexpr int FirstOf(int pair) { return pair / K; }  // copy 0's population
template <int K>
constexpr int SecondOf(int pair) { return pair % K; }  // copy 1's population

// What the analysis of one member reads.
template <int K>
struct PairChain {
  static constexpr int kPairs = K * K;
  const double* P;
  std::int64_t slots;
  int missing;
  const double* retention;
  const double* phase;  // the member's phase values
  double q[K];
  bool reachable[kPairs];  // both populations of the pair have proportions not 0
  int loci;
  bool mixture;  // per-locus phase mixture; else the Markov phase model
};

// Where the member's values are.
struct PairArrays {
  const int* alleles0;  // copy 0's allele codes, locus by locus
  const int* alleles1;  // copy 1's
  double* F;            // K^2 per locus
  double* scale;
  double* posterior;    // (j * L + l) * K + i
};

// The single-precision factors f(k, a) of the two copies' alleles at one
// locus, held in double; 1 for a missing allele.
template <int K>
struct PairFactors {
  double copy0[K];  // f(k, a0)
  double copy1[K];  // f(k, a1)

  double Listed(int pair) const { return copy0[FirstOf<K>(pair)] * copy1[SecondOf<K>(pair)]; }
  double Swapped(int pair) const { return copy1[FirstOf<K>(pair)] * copy0[SecondOf<K>(pair)]; }
  double Mixture(double phi, int pair) const { return phi * Listed(pair) + (1.0 - phi) * Swapped(pair); }
};

template <int K>
inline double Factor(const PairChain<K>& m, int l, int k, int a) {
  if (a == m.missing) return 1.0;
  return static_cast<double>(static_cast<float>(m.P[(std::int64_t{K} * l + k) * m.slots + a]));
}

template <int K>
inline PairFactors<K> FactorsAt(const PairChain<K>& m, const PairArrays& arrays, int l) {
  const int a0 = arrays.alleles0[l];
  const int a1 = arrays.alleles1[l];
  PairFactors<K> factors;
  for (int k = 0; k < K; ++k) {
    factors.copy0[k] = Factor(m, l, k, a0);
    factors.copy1[k] = Factor(m, l, k, a1);
  }
  return factors;
}

// Per-locus transitions between pairs, [from pair][to pair].
template <int K>
struct PairTransitions {
  double from[K * K][K * K];
};

// The Markov phase model's transitions into a locus with phase value phi:
// phi K(i' -> i) K(j' -> j) + (1 - phi) K(j' -> i) K(i' -> j).
template <int K>
inline void MarkovTransitions(const PopulationKernel<K>& T, double phi, PairTransitions<K>& pairs) {
  for (int from = 0; from < K * K; ++from) {
    const int ip = FirstOf<K>(from), jp = SecondOf<K>(from);
    for (int to = 0; to < K * K; ++to) {
      const int i = FirstOf<K>(to), j = SecondOf<K>(to);
      const double kept = (phi * T.from[ip][i]) * T.from[jp][j];
      const double exchanged = ((1.0 - phi) * T.from[jp][i]) * T.from[ip][j];
      pairs.from[from][to] = kept + exchanged;
    }
  }
}

template <int K>
inline void ScalePairs(double (&f)[K * K], double& scale) {
  double sum = 0.0;
  for (double value : f) sum += value;
  scale = 1.0 / sum;
  for (double& value : f) value *= scale;
}

template <int K>
inline void HoldUnreachable(const PairChain<K>& m, double (&b)[K * K]) {
  for (int pair = 0; pair < K * K; ++pair) b[pair] = HeldBackward(m.reachable[pair], b[pair]);
}

// Locus 0: (Q_i * Q_j) * e_0(i, j), the listed term alone under the Markov
// phase model.
template <int K>
inline void FirstLocus(const PairChain<K>& m, const PairArrays& arrays, double (&f)[K * K]) {
  const PairFactors<K> factors = FactorsAt(m, arrays, 0);
  for (int pair = 0; pair < K * K; ++pair) {
    const double emission = m.mixture ? factors.Mixture(m.phase[0], pair) : factors.Listed(pair);
    f[pair] = (m.q[FirstOf<K>(pair)] * m.q[SecondOf<K>(pair)]) * emission;
  }
}

// Mixture model, locus l >= 1: a single-precision sum of F * (K * K), then
// times the mixture emission.
template <int K>
inline void MixtureStep(const PopulationKernel<K>& T, const PairFactors<K>& factors, double phi,
                        double (&f)[K * K]) {
  double next[K * K];
  for (int to = 0; to < K * K; ++to) {
    const int i = FirstOf<K>(to), j = SecondOf<K>(to);
    float sum = 0.0f;
    for (int from = 0; from < K * K; ++from)
      sum = AddSingle(sum, f[from] * (T.from[FirstOf<K>(from)][i] * T.from[SecondOf<K>(from)][j]));
    next[to] = static_cast<double>(sum) * factors.Mixture(phi, to);
  }
  for (int pair = 0; pair < K * K; ++pair) f[pair] = next[pair];
}

// Markov phase model, locus l >= 1: a double sum of (F * listed) * T.
template <int K>
inline void MarkovStep(const PairTransitions<K>& T, const PairFactors<K>& factors, double (&f)[K * K]) {
  double next[K * K];
  for (int to = 0; to < K * K; ++to) {
    const double listed = factors.Listed(to);
    double sum = 0.0;
    for (int from = 0; from < K * K; ++from) sum += (f[from] * listed) * T.from[from][to];
    next[to] = sum;
  }
  for (int pair = 0; pair < K * K; ++pair) f[pair] = next[pair];
}

template <int K>
void ForwardPairs(const PairChain<K>& m, const PairArrays& arrays) {
  PairTransitions<K> markov;  // formed afresh at every locus under the Markov model
  double f[K * K];
  FirstLocus(m, arrays, f);
  for (int l = 0;; ++l) {
    ScalePairs<K>(f, arrays.scale[l]);
    for (int pair = 0; pair < K * K; ++pair) arrays.F[std::size_t{K * K} * l + pair] = f[pair];
    if (l + 1 == m.loci) return;
    const PopulationKernel<K> T = PopulationKernelAt(m.retention[l + 1], m.q);
    const double phi = m.phase[l + 1];
    if (m.mixture) {
      MixtureStep(T, FactorsAt(m, arrays, l + 1), phi, f);
    } else {
      MarkovTransitions(T, phi, markov);
      MarkovStep(markov, FactorsAt(m, arrays, l + 1), f);
    }
  }
}

// Mixture model, from locus l + 1 back to l: terms ((B * K) * K) times the
// mixture emission at l + 1, summed in single precision.
template <int K>
inline void MixtureBack(const PopulationKernel<K>& T, const PairFactors<K>& factors, double phi, double scale,
                        double (&b)[K * K]) {
  double emission[K * K];
  for (int pair = 0; pair < K * K; ++pair) emission[pair] = factors.Mixture(phi, pair);
  double previous[K * K];
  for (int to = 0; to < K * K; ++to) {
    const int i = FirstOf<K>(to), j = SecondOf<K>(to);
    float sum = 0.0f;
    for (int from = 0; from < K * K; ++from) {
      const double term =
          ((b[from] * T.from[i][FirstOf<K>(from)]) * T.from[j][SecondOf<K>(from)]) * emission[from];
      sum = AddSingle(sum, term);
    }
    previous[to] = static_cast<double>(sum) * scale;
  }
  for (int pair = 0; pair < K * K; ++pair) b[pair] = previous[pair];
}

// Markov phase model, from locus l + 1 back to l: terms (B * listed) * T,
// summed in single precision.
template <int K>
inline void MarkovBack(const PairTransitions<K>& T, const PairFactors<K>& factors, double scale,
                       double (&b)[K * K]) {
  double weighted[K * K];
  for (int pair = 0; pair < K * K; ++pair) weighted[pair] = b[pair] * factors.Listed(pair);
  for (int to = 0; to < K * K; ++to) {
    float sum = 0.0f;
    for (int from = 0; from < K * K; ++from) sum = AddSingle(sum, weighted[from] * T.from[to][from]);
    b[to] = static_cast<double>(sum) * scale;
  }
}

// Normalises F * B of locus l into the transposed posteriors; on failure
// records the locus (the pass runs downwards, so the lowest remains).
template <int K>
inline void PosteriorAt(const PairArrays& arrays, int loci, int l, const double (&b)[K * K], int& failed) {
  const double* F = arrays.F + std::size_t{K * K} * l;
  double product[K * K];
  for (int pair = 0; pair < K * K; ++pair) product[pair] = F[pair] * b[pair];
  double normalised[K * K];
  if (!NormaliseProducts(product, normalised)) {
    failed = l;
    return;
  }
  for (int pair = 0; pair < K * K; ++pair) {
    const std::int64_t block = std::int64_t{SecondOf<K>(pair)} * loci + l;
    arrays.posterior[static_cast<std::size_t>(block * K + FirstOf<K>(pair))] = normalised[pair];
  }
}

// The backward pass with the posteriors; returns the first locus whose
// posteriors could not be normalised, or -1.
template <int K>
int BackwardPairs(const PairChain<K>& m, const PairArrays& arrays) {
  PairTransitions<K> markov;
  const int last = m.loci - 1;
  int failed = -1;
  double b[K * K];
  for (double& value : b) value = arrays.scale[last];
  HoldUnreachable(m, b);
  PosteriorAt<K>(arrays, m.loci, last, b, failed);
  for (int l = last - 1; l >= 0; --l) {
    const PopulationKernel<K> T = PopulationKernelAt(m.retention[l + 1], m.q);
    const double phi = m.phase[l + 1];
    if (m.mixture) {
      MixtureBack(T, FactorsAt(m, arrays, l + 1), phi, arrays.scale[l], b);
    } else {
      MarkovTransitions(T, phi, markov);
      MarkovBack(markov, FactorsAt(m, arrays, l + 1), arrays.scale[l], b);
    }
    HoldUnreachable(m, b);
    PosteriorAt<K>(arrays, m.loci, l, b, failed);
  }
  return failed;
}

template <int K>
PairChain<K> ChainOf(const MultiwayModel& model, int n) {
  const std::int64_t row = model.phaseRowPerMember ? n : 0;
  PairChain<K> m{model.P,
                 model.slots,
                 model.missing,
                 model.retention,
                 model.phase + static_cast<std::size_t>(row * model.loci),
                 {},
                 {},
                 model.loci,
                 model.phaseMixture[static_cast<std::size_t>(n)] == 1};
  MemberProportions(model, n, m.q);
  for (int pair = 0; pair < K * K; ++pair)
    m.reachable[pair] = Reachable(m.q[FirstOf<K>(pair)]) && Reachable(m.q[SecondOf<K>(pair)]);
  return m;
}

}  // namespace

void MultiwayUnphased(const MultiwayModel& model, int n, const int* copies, MultiwayWork& work) {
  WithPopulations(model.populations, [&](auto populations) {
    constexpr int K = decltype(populations)::value;
    const PairChain<K> m = ChainOf<K>(model, n);
    const PairArrays arrays{copies, copies + model.loci, work.ForwardProbs.data(), work.ScaleFactors.data(),
                            work.Posteriors.data()};
    ForwardPairs(m, arrays);
    const int failed = BackwardPairs(m, arrays);
    if (failed >= 0) MultiwayZeroLikelihood(n, arrays.scale, m.loci, failed);
  });
}

}  // namespace veltro

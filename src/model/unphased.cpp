// The four-state kernel of unphased diploid data: the state is the pair
// (i, j) of the populations of copies 0 and 1, numbered 2 i + j. Forward,
// then backward with the posteriors formed as each locus is reached, so that
// backward values live only in locals. Genotype sets of one individual (its
// data, or its bootstrap replicates) share everything but their alleles, so
// they run side by side as lanes, each lane with the same operations as a
// lone set: the chains are independent and the processor overlaps them.
#include <cstddef>
#include <cstdint>

#include "base/phase_rows.h"
#include "model/hmm.h"
#include "model/kernel.h"

namespace veltro {

namespace {

constexpr int kPairs = 4;

constexpr int FirstOf(int pair) { return pair >> 1; }   // copy 0's population
constexpr int SecondOf(int pair) { return pair & 1; }  // copy 1's population

// What the genotype sets of one individual share.
struct PairModel {
  const double* P;          // estimates.P
  std::int64_t slots;       // AlleleSlots
  int missing;              // the recoded missing code
  const double* retention;  // estimates.Retention
  const double* phase;      // the individual's row of PhaseInfo
  double q[2];
  bool reachable[kPairs];  // both populations of the pair have proportions not 0
  int loci;                // of the chain
  int first;               // the chain's first locus in the genome
  bool mixture;  // per-locus phase mixture; else the Markov phase model
};

// Where one genotype set's values are.
struct PairArrays {
  const int* alleles0;  // copy 0's allele codes, locus by locus
  const int* alleles1;  // copy 1's
  double* F;            // four per locus
  double* scale;
  double* blocks[2];    // the posteriors of pairs (i, 0) and (i, 1), two per locus
};

// The single-precision factors f(k, a) of the two copies' alleles at locus l,
// held in double; 1 for a missing allele.
struct PairFactors {
  double copy0[2];  // f(k, a0)
  double copy1[2];  // f(k, a1)

  double Listed(int pair) const { return copy0[FirstOf(pair)] * copy1[SecondOf(pair)]; }
  double Swapped(int pair) const { return copy1[FirstOf(pair)] * copy0[SecondOf(pair)]; }
  double Mixture(double phi, int pair) const { return phi * Listed(pair) + (1.0 - phi) * Swapped(pair); }
};

inline double Factor(const PairModel& m, int l, int k, int a) {
  if (a == m.missing) return 1.0;
  return static_cast<double>(static_cast<float>(m.P[static_cast<std::int64_t>(2 * l + k) * m.slots + a]));
}

inline PairFactors FactorsAt(const PairModel& m, const PairArrays& set, int l) {
  const int a0 = set.alleles0[l];
  const int a1 = set.alleles1[l];
  return PairFactors{{Factor(m, l, 0, a0), Factor(m, l, 1, a0)}, {Factor(m, l, 0, a1), Factor(m, l, 1, a1)}};
}

// The Markov phase model's transitions into a locus with phase value phi,
// [from pair][to pair]: phi K(i' -> i) K(j' -> j) + (1 - phi) K(j' -> i) K(i' -> j).
struct PairTransitions {
  double from[kPairs][kPairs];
};

inline PairTransitions MarkovTransitions(const CopyKernel& K, double phi) {
  PairTransitions T;
  for (int from = 0; from < kPairs; ++from) {
    const int ip = FirstOf(from), jp = SecondOf(from);
    for (int to = 0; to < kPairs; ++to) {
      const int i = FirstOf(to), j = SecondOf(to);
      const double kept = (phi * K.from[ip][i]) * K.from[jp][j];
      const double exchanged = ((1.0 - phi) * K.from[jp][i]) * K.from[ip][j];
      T.from[from][to] = kept + exchanged;
    }
  }
  return T;
}

// Scales four unscaled values by the reciprocal of their double sum.
inline void ScalePairs(double (&f)[kPairs], double& scale) {
  double sum = 0.0;
  for (double value : f) sum += value;
  scale = 1.0 / sum;
  for (double& value : f) value *= scale;
}

// Holds the backward values of the pairs that cannot be reached at 0
// (model/kernel.h).
inline void HoldUnreachable(const PairModel& m, double (&b)[kPairs]) {
  for (int pair = 0; pair < kPairs; ++pair) b[pair] = HeldBackward(m.reachable[pair], b[pair]);
}

// Locus 0: (Q_i * Q_j) * e_0(i, j), the listed term alone under the Markov
// phase model.
inline void FirstLocus(const PairModel& m, const PairArrays& set, double (&f)[kPairs]) {
  const PairFactors factors = FactorsAt(m, set, 0);
  for (int pair = 0; pair < kPairs; ++pair) {
    const double emission = m.mixture ? factors.Mixture(m.phase[0], pair) : factors.Listed(pair);
    f[pair] = (m.q[FirstOf(pair)] * m.q[SecondOf(pair)]) * emission;
  }
}

// Mixture model, locus l >= 1: a single-precision sum of F * (K * K), then
// times the mixture emission.
inline void MixtureStep(const CopyKernel& K, const PairFactors& factors, double phi, double (&f)[kPairs]) {
  double next[kPairs];
  for (int to = 0; to < kPairs; ++to) {
    const int i = FirstOf(to), j = SecondOf(to);
    float sum = 0.0f;
    for (int from = 0; from < kPairs; ++from)
      sum = AddSingle(sum, f[from] * (K.from[FirstOf(from)][i] * K.from[SecondOf(from)][j]));
    next[to] = static_cast<double>(sum) * factors.Mixture(phi, to);
  }
  for (int pair = 0; pair < kPairs; ++pair) f[pair] = next[pair];
}

// Markov phase model, locus l >= 1: a double sum of (F * listed) * T.
inline void MarkovStep(const PairTransitions& T, const PairFactors& factors, double (&f)[kPairs]) {
  double next[kPairs];
  for (int to = 0; to < kPairs; ++to) {
    const double listed = factors.Listed(to);
    double sum = 0.0;
    for (int from = 0; from < kPairs; ++from) sum += (f[from] * listed) * T.from[from][to];
    next[to] = sum;
  }
  for (int pair = 0; pair < kPairs; ++pair) f[pair] = next[pair];
}

// F and the scale factors of Lanes genotype sets.
template <int Lanes>
void ForwardPairs(const PairModel& m, const PairArrays (&set)[Lanes]) {
  double f[Lanes][kPairs];
  for (int c = 0; c < Lanes; ++c) FirstLocus(m, set[c], f[c]);
  for (int l = 0;; ++l) {
    for (int c = 0; c < Lanes; ++c) {
      ScalePairs(f[c], set[c].scale[l]);
      for (int pair = 0; pair < kPairs; ++pair) set[c].F[kPairs * l + pair] = f[c][pair];
    }
    if (l + 1 == m.loci) return;
    const CopyKernel K = KernelAt(m.retention[l + 1], m.q[0], m.q[1]);
    const double phi = m.phase[l + 1];
    if (m.mixture) {
      for (int c = 0; c < Lanes; ++c) MixtureStep(K, FactorsAt(m, set[c], l + 1), phi, f[c]);
    } else {
      const PairTransitions T = MarkovTransitions(K, phi);
      for (int c = 0; c < Lanes; ++c) MarkovStep(T, FactorsAt(m, set[c], l + 1), f[c]);
    }
  }
}

// Mixture model, from locus l + 1 back to l: terms ((B * K) * K) times the
// mixture emission at l + 1, summed in single precision.
inline void MixtureBack(const CopyKernel& K, const PairFactors& factors, double phi, double scale,
                        double (&b)[kPairs]) {
  double emission[kPairs];
  for (int pair = 0; pair < kPairs; ++pair) emission[pair] = factors.Mixture(phi, pair);
  double previous[kPairs];
  for (int to = 0; to < kPairs; ++to) {
    const int i = FirstOf(to), j = SecondOf(to);
    float sum = 0.0f;
    for (int from = 0; from < kPairs; ++from) {
      const double term = ((b[from] * K.from[i][FirstOf(from)]) * K.from[j][SecondOf(from)]) * emission[from];
      sum = AddSingle(sum, term);
    }
    previous[to] = static_cast<double>(sum) * scale;
  }
  for (int pair = 0; pair < kPairs; ++pair) b[pair] = previous[pair];
}

// Markov phase model, from locus l + 1 back to l: terms (B * listed) * T,
// summed in single precision.
inline void MarkovBack(const PairTransitions& T, const PairFactors& factors, double scale, double (&b)[kPairs]) {
  double weighted[kPairs];
  for (int pair = 0; pair < kPairs; ++pair) weighted[pair] = b[pair] * factors.Listed(pair);
  for (int to = 0; to < kPairs; ++to) {
    float sum = 0.0f;
    for (int from = 0; from < kPairs; ++from) sum = AddSingle(sum, weighted[from] * T.from[to][from]);
    b[to] = static_cast<double>(sum) * scale;
  }
}

// Normalises F * B of locus l into the set's two transposed blocks of
// posteriors (copy 1's population j selects the block); on failure records
// the locus (the pass runs downwards, so the lowest remains).
inline void PosteriorAt(const PairArrays& set, int l, const double (&b)[kPairs], int& failed) {
  double product[kPairs];
  for (int pair = 0; pair < kPairs; ++pair) product[pair] = set.F[kPairs * l + pair] * b[pair];
  double normalised[kPairs];
  if (!NormaliseProducts(product, normalised)) {
    failed = l;
    return;
  }
  for (int pair = 0; pair < kPairs; ++pair) set.blocks[SecondOf(pair)][2 * l + FirstOf(pair)] = normalised[pair];
}

// The backward pass of Lanes genotype sets with their posteriors. failed[c]
// becomes the first locus of set c whose posteriors could not be
// normalised, or -1.
template <int Lanes>
void BackwardPairs(const PairModel& m, const PairArrays (&set)[Lanes], int (&failed)[Lanes]) {
  const int last = m.loci - 1;
  double b[Lanes][kPairs];
  for (int c = 0; c < Lanes; ++c) {
    failed[c] = -1;
    for (double& value : b[c]) value = set[c].scale[last];
    HoldUnreachable(m, b[c]);
    PosteriorAt(set[c], last, b[c], failed[c]);
  }
  for (int l = last - 1; l >= 0; --l) {
    const CopyKernel K = KernelAt(m.retention[l + 1], m.q[0], m.q[1]);
    const double phi = m.phase[l + 1];
    if (m.mixture) {
      for (int c = 0; c < Lanes; ++c) MixtureBack(K, FactorsAt(m, set[c], l + 1), phi, set[c].scale[l], b[c]);
    } else {
      const PairTransitions T = MarkovTransitions(K, phi);
      for (int c = 0; c < Lanes; ++c) MarkovBack(T, FactorsAt(m, set[c], l + 1), set[c].scale[l], b[c]);
    }
    for (int c = 0; c < Lanes; ++c) {
      HoldUnreachable(m, b[c]);
      PosteriorAt(set[c], l, b[c], failed[c]);
    }
  }
}

// The model of the chain over span, its locus 0 the span's first.
PairModel ModelOf(const Settings& s, int n, const InputData& data, const Estimates& e, LocusSpan span) {
  const double* q = ProportionsOf(s, e, n);
  const std::size_t first = static_cast<std::size_t>(span.first);
  PairModel m{e.P.data() + 2 * first * static_cast<std::size_t>(AlleleSlots(s)),
              AlleleSlots(s),
              s.MISSING,
              e.Retention.data() + first,
              PhaseRow(s, data, n) + first,
              {q[0], q[1]},
              {},
              span.loci,
              span.first,
              data.PhaseMixture[static_cast<std::size_t>(n)] == 1};
  for (int pair = 0; pair < kPairs; ++pair)
    m.reachable[pair] = Reachable(q[FirstOf(pair)]) && Reachable(q[SecondOf(pair)]);
  return m;
}

// The arrays of a genotype set whose copies start at `copies` (copy 1 one
// NUMLOCI further), analysed into work, from the locus `first` on.
PairArrays ArraysOf(const Settings& s, const int* copies, HmmWork& work, int first) {
  return PairArrays{copies + first,
                    copies + s.NUMLOCI + first,
                    work.ForwardProbs.data() + std::size_t{kPairs} * static_cast<std::size_t>(first),
                    work.ScaleFactors.data() + first,
                    {work.Posteriors.data() + PairPosterior(s, 0, 0, first),
                     work.Posteriors.data() + PairPosterior(s, 0, 1, first)}};
}

// Both passes for Lanes genotype sets; a zero likelihood is reported for
// the first of them that has one.
template <int Lanes>
void AnalysePairs(const Settings& s, int n, const PairModel& m, const int* const* copies, HmmWork* work) {
  PairArrays set[Lanes];
  for (int c = 0; c < Lanes; ++c) set[c] = ArraysOf(s, copies[c], work[c], m.first);
  ForwardPairs(m, set);
  int failed[Lanes];
  BackwardPairs(m, set, failed);
  for (int c = 0; c < Lanes; ++c) {
    if (failed[c] >= 0) ZeroLikelihood(n, set[c].scale, m.loci, failed[c], m.first);
  }
}

}  // namespace

void UnphasedForward(const Settings& s, int n, const InputData& data, const Estimates& e, const int* copies,
                     HmmWork& work) {
  const PairArrays set[1] = {ArraysOf(s, copies, work, 0)};
  ForwardPairs(ModelOf(s, n, data, e, LocusSpan{0, s.NUMLOCI}), set);
}

void UnphasedSets(const Settings& s, int n, const InputData& data, const Estimates& e, const int* const* copies,
                  int sets, HmmWork* work, LocusSpan span) {
  const PairModel m = ModelOf(s, n, data, e, span);
  int first = 0;
  for (; first + 4 <= sets; first += 4) AnalysePairs<4>(s, n, m, copies + first, work + first);
  if (first + 2 <= sets) {
    AnalysePairs<2>(s, n, m, copies + first, work + first);
    first += 2;
  }
  if (first < sets) AnalysePairs<1>(s, n, m, copies + first, work + first);
}

}  // namespace veltro

// The four-state kernel of unphased diploid data: the state is the pair
// (i, j) of the populations of copies 0 and 1, numbered 2 i + j. Forward,
// then backward with the posteriors formed as each locus is reached, so that
// backward values live only in locals.
#include <cstddef>
#include <cstdint>

#include "model/hmm.h"
#include "model/kernel.h"

namespace veltro {

namespace {

constexpr int kPairs = 4;

constexpr int FirstOf(int pair) { return pair >> 1; }   // copy 0's population
constexpr int SecondOf(int pair) { return pair & 1; }  // copy 1's population

// What the passes of one individual read.
struct PairInputs {
  const int* alleles0;     // copy 0's allele codes, locus by locus
  const int* alleles1;     // copy 1's
  const double* P;         // estimates.P
  std::int64_t slots;      // AlleleSlots
  int missing;             // the recoded missing code
  const double* retention;  // estimates.Retention
  const double* phase;     // the individual's row of PhaseInfo
  double q[2];
  int loci;
  bool mixture;  // per-locus phase mixture; else the Markov phase model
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

inline double Factor(const PairInputs& in, int l, int k, int a) {
  if (a == in.missing) return 1.0;
  return static_cast<double>(static_cast<float>(in.P[static_cast<std::int64_t>(2 * l + k) * in.slots + a]));
}

inline PairFactors FactorsAt(const PairInputs& in, int l) {
  const int a0 = in.alleles0[l];
  const int a1 = in.alleles1[l];
  return PairFactors{{Factor(in, l, 0, a0), Factor(in, l, 1, a0)}, {Factor(in, l, 0, a1), Factor(in, l, 1, a1)}};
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

// Locus 0: (Q_i * Q_j) * e_0(i, j), the listed term alone under the Markov
// phase model.
void FirstLocus(const PairInputs& in, double (&f)[kPairs]) {
  const PairFactors factors = FactorsAt(in, 0);
  for (int pair = 0; pair < kPairs; ++pair) {
    const double emission = in.mixture ? factors.Mixture(in.phase[0], pair) : factors.Listed(pair);
    f[pair] = (in.q[FirstOf(pair)] * in.q[SecondOf(pair)]) * emission;
  }
}

// Mixture model, locus l >= 1: a single-precision sum of F * (K * K), then
// times the mixture emission.
void MixtureStep(const PairInputs& in, int l, double (&f)[kPairs]) {
  const CopyKernel K = KernelAt(in.retention[l], in.q[0], in.q[1]);
  const PairFactors factors = FactorsAt(in, l);
  const double phi = in.phase[l];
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
void MarkovStep(const PairInputs& in, int l, double (&f)[kPairs]) {
  const PairTransitions T =
      MarkovTransitions(KernelAt(in.retention[l], in.q[0], in.q[1]), in.phase[l]);
  const PairFactors factors = FactorsAt(in, l);
  double next[kPairs];
  for (int to = 0; to < kPairs; ++to) {
    const double listed = factors.Listed(to);
    double sum = 0.0;
    for (int from = 0; from < kPairs; ++from) sum += (f[from] * listed) * T.from[from][to];
    next[to] = sum;
  }
  for (int pair = 0; pair < kPairs; ++pair) f[pair] = next[pair];
}

// F (four values per locus) and the scale factors.
void ForwardPairs(const PairInputs& in, double* F, double* scale) {
  double f[kPairs];
  FirstLocus(in, f);
  for (int l = 0;; ++l) {
    ScalePairs(f, scale[l]);
    for (int pair = 0; pair < kPairs; ++pair) F[kPairs * l + pair] = f[pair];
    if (l + 1 == in.loci) return;
    if (in.mixture) {
      MixtureStep(in, l + 1, f);
    } else {
      MarkovStep(in, l + 1, f);
    }
  }
}

// Mixture model, from locus l + 1 back to l: terms ((B * K) * K) times the
// mixture emission at l + 1, summed in single precision.
void MixtureBack(const PairInputs& in, int l, double scale, double (&b)[kPairs]) {
  const CopyKernel K = KernelAt(in.retention[l + 1], in.q[0], in.q[1]);
  const PairFactors factors = FactorsAt(in, l + 1);
  const double phi = in.phase[l + 1];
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
void MarkovBack(const PairInputs& in, int l, double scale, double (&b)[kPairs]) {
  const PairTransitions T =
      MarkovTransitions(KernelAt(in.retention[l + 1], in.q[0], in.q[1]), in.phase[l + 1]);
  const PairFactors factors = FactorsAt(in, l + 1);
  double weighted[kPairs];
  for (int pair = 0; pair < kPairs; ++pair) weighted[pair] = b[pair] * factors.Listed(pair);
  for (int to = 0; to < kPairs; ++to) {
    float sum = 0.0f;
    for (int from = 0; from < kPairs; ++from) sum = AddSingle(sum, weighted[from] * T.from[to][from]);
    b[to] = static_cast<double>(sum) * scale;
  }
}

// Normalises F * B of locus l into the two transposed blocks of the
// individual's posteriors (copy 1's population j selects the block); on
// failure records the locus (the pass runs downwards, so the lowest remains).
inline void PosteriorAt(const double* F, int l, const double (&b)[kPairs], double* const (&blocks)[2],
                        int& failed) {
  double product[kPairs];
  for (int pair = 0; pair < kPairs; ++pair) product[pair] = F[kPairs * l + pair] * b[pair];
  double normalised[kPairs];
  if (!NormaliseProducts(product, normalised)) {
    failed = l;
    return;
  }
  for (int pair = 0; pair < kPairs; ++pair) blocks[SecondOf(pair)][2 * l + FirstOf(pair)] = normalised[pair];
}

// The backward pass with the posteriors. Returns the first locus whose
// posteriors could not be normalised, or -1.
int BackwardPairs(const PairInputs& in, const double* F, const double* scale, double* const (&blocks)[2]) {
  int failed = -1;
  const int last = in.loci - 1;
  double b[kPairs];
  for (double& value : b) value = scale[last];
  PosteriorAt(F, last, b, blocks, failed);
  for (int l = last - 1; l >= 0; --l) {
    if (in.mixture) {
      MixtureBack(in, l, scale[l], b);
    } else {
      MarkovBack(in, l, scale[l], b);
    }
    PosteriorAt(F, l, b, blocks, failed);
  }
  return failed;
}

PairInputs InputsOf(const Settings& s, int n, const InputData& data, const Estimates& e,
                    const std::vector<int>& Genotypes) {
  const double* q = ProportionsOf(s, e, n);
  const std::size_t row = static_cast<std::size_t>(static_cast<std::int64_t>(n) * s.NUMLOCI);
  return PairInputs{Genotypes.data() + GenotypeIndex(s, n, 0, 0),
                    Genotypes.data() + GenotypeIndex(s, n, 1, 0),
                    e.P.data(),
                    AlleleSlots(s),
                    s.MISSING,
                    e.Retention.data(),
                    data.PhaseInfo.data() + row,
                    {q[0], q[1]},
                    s.NUMLOCI,
                    data.PhaseMixture[static_cast<std::size_t>(n)] == 1};
}

}  // namespace

void UnphasedForward(const Settings& s, int n, const InputData& data, const Estimates& e,
                     const std::vector<int>& Genotypes, HmmWork& work) {
  ForwardPairs(InputsOf(s, n, data, e, Genotypes), work.ForwardProbs.data(), work.ScaleFactors.data());
}

void UnphasedHMM(const Settings& s, int n, const InputData& data, const Estimates& e,
                 const std::vector<int>& Genotypes, HmmWork& work) {
  const PairInputs in = InputsOf(s, n, data, e, Genotypes);
  double* const blocks[2] = {work.Posteriors.data() + PairPosterior(s, 0, 0, 0),
                             work.Posteriors.data() + PairPosterior(s, 0, 1, 0)};
  ForwardPairs(in, work.ForwardProbs.data(), work.ScaleFactors.data());
  const int failed = BackwardPairs(in, work.ForwardProbs.data(), work.ScaleFactors.data(), blocks);
  if (failed >= 0) ZeroLikelihood(n, work.ScaleFactors.data(), s.NUMLOCI, failed);
}

}  // namespace veltro

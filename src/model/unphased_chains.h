// The four-state kernel of unphased diploid data, over lane packs
// (model/lanes.h): the state is the pair (i, j) of the populations of copies
// 0 and 1, numbered 2 i + j. Forward, then backward with the posteriors
// formed as each locus is reached, so that backward values live only in
// locals. Genotype sets of one individual (its data, or its bootstrap
// replicates) share everything but their alleles, so they run side by side
// in flights, each lane with the same operations as a lone set: the chains
// are independent and the processor overlaps them. Built plain in
// model/unphased.cpp and for AVX2 in model/chains_avx2.cpp; internal
// linkage, as in model/lanes.h.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/phase_rows.h"
#include "model/chains.h"
#include "model/hmm.h"
#include "model/kernel.h"
#include "model/lanes.h"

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

// Genotype sets side by side (model/chains.h).
template <class P>
using PairFlight = Flight<PairArrays, P>;

// The single-precision factors f(k, a) of the two copies' alleles at locus l,
// held in double; 1 for a missing allele.
template <class P>
struct PairFactors {
  P copy0[2];  // f(k, a0)
  P copy1[2];  // f(k, a1)

  inline P Listed(int pair) const { return copy0[FirstOf(pair)] * copy1[SecondOf(pair)]; }
  inline P Swapped(int pair) const { return copy1[FirstOf(pair)] * copy0[SecondOf(pair)]; }
  inline P Mixture(double phi, int pair) const {
    return phi * Listed(pair) + (1.0 - phi) * Swapped(pair);
  }
};

// f(k, a0) and f(k, a1) of pack p's chains at locus l, from the double
// frequencies rounded to single precision (1 stays 1).
template <class P>
VELTRO_LANES_INLINE PairFactors<P> FactorsAt(const PairModel& m, const PairFlight<P>& flight, int p, int l) {
  const auto codes0 = CodesAt(P{}, [&](int c) { return flight.At(p, c).alleles0[l]; });
  const auto codes1 = CodesAt(P{}, [&](int c) { return flight.At(p, c).alleles1[l]; });
  const double* row0 = m.P + static_cast<std::int64_t>(2 * l) * m.slots;
  const double* row1 = row0 + m.slots;
  const auto factor = [&](const double* row, const auto& codes) {
    return ToDouble(ToSingle(FrequencyOf(row, codes, m.missing, m.slots == 2)));
  };
  return PairFactors<P>{{factor(row0, codes0), factor(row1, codes0)}, {factor(row0, codes1), factor(row1, codes1)}};
}

// The Markov phase model's transitions into a locus with phase value phi,
// [from pair][to pair]: phi K(i' -> i) K(j' -> j) + (1 - phi) K(j' -> i) K(i' -> j).
struct PairTransitions {
  double from[kPairs][kPairs];
};

VELTRO_LANES_INLINE PairTransitions MarkovTransitions(const CopyKernel& K, double phi) {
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
template <class P>
VELTRO_LANES_INLINE void ScalePairs(P (&f)[kPairs], P& scale) {
  P sum{};
  for (const P& value : f) sum += value;
  scale = 1.0 / sum;
  for (P& value : f) value *= scale;
}

// Holds the backward values of the pairs that cannot be reached at 0
// (model/kernel.h).
template <class P>
VELTRO_LANES_INLINE void HoldUnreachable(const PairModel& m, P (&b)[kPairs]) {
  for (int pair = 0; pair < kPairs; ++pair) b[pair] = HeldBackward(m.reachable[pair], b[pair]);
}

// Locus 0: (Q_i * Q_j) * e_0(i, j), the listed term alone under the Markov
// phase model.
template <class P>
VELTRO_LANES_INLINE void FirstLocus(const PairModel& m, const PairFlight<P>& flight, int p, P (&f)[kPairs]) {
  const PairFactors<P> factors = FactorsAt(m, flight, p, 0);
  for (int pair = 0; pair < kPairs; ++pair) {
    const P emission = m.mixture ? factors.Mixture(m.phase[0], pair) : factors.Listed(pair);
    f[pair] = (m.q[FirstOf(pair)] * m.q[SecondOf(pair)]) * emission;
  }
}

// Mixture model, locus l >= 1: a single-precision sum of F * (K * K), then
// times the mixture emission.
template <class P>
VELTRO_LANES_INLINE void MixtureStep(const CopyKernel& K, const PairFactors<P>& factors, double phi,
                                     P (&f)[kPairs]) {
  P next[kPairs];
  for (int to = 0; to < kPairs; ++to) {
    const int i = FirstOf(to), j = SecondOf(to);
    SinglePackOf<P> sum{};
    for (int from = 0; from < kPairs; ++from)
      sum = AddSingle(sum, f[from] * (K.from[FirstOf(from)][i] * K.from[SecondOf(from)][j]));
    next[to] = ToDouble(sum) * factors.Mixture(phi, to);
  }
  for (int pair = 0; pair < kPairs; ++pair) f[pair] = next[pair];
}

// Markov phase model, locus l >= 1: a double sum of (F * listed) * T.
template <class P>
VELTRO_LANES_INLINE void MarkovStep(const PairTransitions& T, const PairFactors<P>& factors, P (&f)[kPairs]) {
  P next[kPairs];
  for (int to = 0; to < kPairs; ++to) {
    const P listed = factors.Listed(to);
    P sum{};
    for (int from = 0; from < kPairs; ++from) sum += (f[from] * listed) * T.from[from][to];
    next[to] = sum;
  }
  for (int pair = 0; pair < kPairs; ++pair) f[pair] = next[pair];
}

// Stores the forward values and the scale factor of locus l of pack p.
template <class P>
VELTRO_LANES_INLINE void StoreForward(const PairFlight<P>& flight, int p, int l, const P (&f)[kPairs], const P& scale) {
  for (int c = 0; c < flight.Stored(p); ++c) flight.At(p, c).scale[l] = LaneOf(scale, c);
  StoreFours(f, flight.Stored(p), [&](int c) { return flight.At(p, c).F + kPairs * l; });
}

// F and the scale factors of a flight of genotype sets.
template <class P, int Packs>
VELTRO_LANES_INLINE void ForwardPairs(const PairModel& m, const PairFlight<P>& flight) {
  P f[Packs][kPairs];
  for (int p = 0; p < Packs; ++p) FirstLocus(m, flight, p, f[p]);
  for (int l = 0;; ++l) {
    for (int p = 0; p < Packs; ++p) {
      P scale;
      ScalePairs(f[p], scale);
      StoreForward(flight, p, l, f[p], scale);
    }
    if (l + 1 == m.loci) return;
    const CopyKernel K = KernelAt(m.retention[l + 1], m.q[0], m.q[1]);
    const double phi = m.phase[l + 1];
    if (m.mixture) {
      for (int p = 0; p < Packs; ++p) MixtureStep(K, FactorsAt(m, flight, p, l + 1), phi, f[p]);
    } else {
      const PairTransitions T = MarkovTransitions(K, phi);
      for (int p = 0; p < Packs; ++p) MarkovStep(T, FactorsAt(m, flight, p, l + 1), f[p]);
    }
  }
}

// Mixture model, from locus l + 1 back to l: terms ((B * K) * K) times the
// mixture emission at l + 1, summed in single precision.
template <class P>
VELTRO_LANES_INLINE void MixtureBack(const CopyKernel& K, const PairFactors<P>& factors, double phi, const P& scale,
                                     P (&b)[kPairs]) {
  P emission[kPairs];
  for (int pair = 0; pair < kPairs; ++pair) emission[pair] = factors.Mixture(phi, pair);
  P previous[kPairs];
  for (int to = 0; to < kPairs; ++to) {
    const int i = FirstOf(to), j = SecondOf(to);
    SinglePackOf<P> sum{};
    for (int from = 0; from < kPairs; ++from) {
      const P term = ((b[from] * K.from[i][FirstOf(from)]) * K.from[j][SecondOf(from)]) * emission[from];
      sum = AddSingle(sum, term);
    }
    previous[to] = ToDouble(sum) * scale;
  }
  for (int pair = 0; pair < kPairs; ++pair) b[pair] = previous[pair];
}

// Markov phase model, from locus l + 1 back to l: terms (B * listed) * T,
// summed in single precision.
template <class P>
VELTRO_LANES_INLINE void MarkovBack(const PairTransitions& T, const PairFactors<P>& factors, const P& scale,
                                    P (&b)[kPairs]) {
  P weighted[kPairs];
  for (int pair = 0; pair < kPairs; ++pair) weighted[pair] = b[pair] * factors.Listed(pair);
  for (int to = 0; to < kPairs; ++to) {
    SinglePackOf<P> sum{};
    for (int from = 0; from < kPairs; ++from) sum = AddSingle(sum, weighted[from] * T.from[to][from]);
    b[to] = ToDouble(sum) * scale;
  }
}

// Normalises F * B of locus l of pack p into its sets' two transposed
// blocks of posteriors (copy 1's population j selects the block); on failure
// records the locus in failed[chain] (the pass runs downwards, so the lowest
// remains).
template <class P>
VELTRO_LANES_INLINE void PosteriorAt(const PairFlight<P>& flight, int p, int l, const P (&b)[kPairs], int* failed) {
  P f[kPairs];
  LoadFours([&](int c) { return flight.At(p, c).F + kPairs * l; }, f);
  P product[kPairs];
  for (int pair = 0; pair < kPairs; ++pair) product[pair] = f[pair] * b[pair];
  P normalised[kPairs] = {};
  const auto positive = NormaliseProducts(product, normalised);
  if (AllPositive(flight.Stored(p), positive, failed + p * LaneCount<P>, l)) {
    for (int j = 0; j < 2; ++j) {
      StorePairs(normalised[j], normalised[2 + j], flight.Stored(p),
                 [&](int c) { return flight.At(p, c).blocks[j] + 2 * l; });
    }
    return;
  }
  for (int c = 0; c < flight.Stored(p); ++c) {
    if (!LaneTrue(positive, c)) continue;
    for (int pair = 0; pair < kPairs; ++pair)
      flight.At(p, c).blocks[SecondOf(pair)][2 * l + FirstOf(pair)] = LaneOf(normalised[pair], c);
  }
}

// The scale factors of locus l of pack p.
template <class P>
VELTRO_LANES_INLINE P ScaleAt(const PairFlight<P>& flight, int p, int l) {
  return PackOf<P>([&](int c) { return flight.At(p, c).scale[l]; });
}

// The backward pass of a flight of genotype sets with their posteriors.
// failed[i] becomes the first locus of chain i whose posteriors could not be
// normalised, or -1.
template <class P, int Packs>
VELTRO_LANES_INLINE void BackwardPairs(const PairModel& m, const PairFlight<P>& flight, int* failed) {
  const int last = m.loci - 1;
  P b[Packs][kPairs];
  for (int c = 0; c < Packs * LaneCount<P>; ++c) failed[c] = -1;
  for (int p = 0; p < Packs; ++p) {
    const P scale = ScaleAt(flight, p, last);
    for (P& value : b[p]) value = scale;
    HoldUnreachable(m, b[p]);
    PosteriorAt(flight, p, last, b[p], failed);
  }
  for (int l = last - 1; l >= 0; --l) {
    const CopyKernel K = KernelAt(m.retention[l + 1], m.q[0], m.q[1]);
    const double phi = m.phase[l + 1];
    if (m.mixture) {
      for (int p = 0; p < Packs; ++p)
        MixtureBack(K, FactorsAt(m, flight, p, l + 1), phi, ScaleAt(flight, p, l), b[p]);
    } else {
      const PairTransitions T = MarkovTransitions(K, phi);
      for (int p = 0; p < Packs; ++p) MarkovBack(T, FactorsAt(m, flight, p, l + 1), ScaleAt(flight, p, l), b[p]);
    }
    for (int p = 0; p < Packs; ++p) {
      HoldUnreachable(m, b[p]);
      PosteriorAt(flight, p, l, b[p], failed);
    }
  }
}

// The model of the chain over span, its locus 0 the span's first.
PairModel PairModelOf(const Settings& s, int n, const InputData& data, const Estimates& e, LocusSpan span) {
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
PairArrays PairArraysOf(const Settings& s, const int* copies, HmmWork& work, int first) {
  return PairArrays{copies + first,
                    copies + s.NUMLOCI + first,
                    work.ForwardProbs.data() + std::size_t{kPairs} * static_cast<std::size_t>(first),
                    work.ScaleFactors.data() + first,
                    {work.Posteriors.data() + PairPosterior(s, 0, 0, first),
                     work.Posteriors.data() + PairPosterior(s, 0, 1, first)}};
}

// Both passes for a flight of genotype sets; a zero likelihood is reported
// for the first of them that has one.
template <class P, int Packs>
VELTRO_LANES_INLINE void AnalysePairs(int n, const PairModel& m, const PairFlight<P>& flight) {
  ForwardPairs<P, Packs>(m, flight);
  int failed[Packs * LaneCount<P>];
  BackwardPairs<P, Packs>(m, flight, failed);
  ReportFirstZeroLikelihood(n, flight, failed, m.loci, m.first);
}

// Every set over span, in order, in flights of P packs.
template <class P>
void AnalysePairSets(const Settings& s, int n, const InputData& data, const Estimates& e, const int* const* copies,
                     int sets, HmmWork* work, LocusSpan span) {
  const PairModel m = PairModelOf(s, n, data, e, span);
  const auto setAt = [&](int i) { return PairArraysOf(s, copies[i], work[i], span.first); };
  InFlights<PairArrays, P>(sets, setAt, [&](const PairFlight<P>& flight, auto packs) {
    AnalysePairs<P, decltype(packs)::value>(n, m, flight);
  });
}

}  // namespace
}  // namespace veltro

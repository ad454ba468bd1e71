// The two-state kernel of phased data, over lane packs (model/lanes.h): each
// allele copy a chain of its own, run forward, then backward with the
// posteriors formed as each locus is reached, so that backward values live
// only in locals. The copies of an individual (and of its genotype sets)
// share everything but their alleles, so they run side by side in flights,
// each lane with the same operations as a lone copy: the chains are
// independent and the processor overlaps them. Built plain in
// model/phased.cpp and for AVX2 in model/chains_avx2.cpp; internal linkage,
// as in model/lanes.h.
#pragma once

#include <cstddef>
#include <cstdint>

#include "model/chains.h"
#include "model/hmm.h"
#include "model/kernel.h"
#include "model/lanes.h"

namespace veltro {
namespace {

// What the copies of one individual share.
struct CopyModel {
  const double* P;          // estimates.P
  std::int64_t slots;       // AlleleSlots
  int missing;              // the recoded missing code
  const double* retention;  // estimates.Retention
  double q0, q1;
  bool reachable[2];        // population k's proportion is not 0
  int loci;                 // of the chain
  int first;                // the chain's first locus in the genome
};

// Where one copy's values are: its allele codes (locus by locus), its forward
// values (two per locus), scale factors and posteriors (two per locus).
struct CopyArrays {
  const int* genotypes;
  double* F;
  double* scale;
  double* posterior;
};

template <class P>
using CopyFlight = Flight<CopyArrays, P>;

// The model of the chain over span, its locus 0 the span's first.
CopyModel CopyModelOf(const Settings& s, int n, const Estimates& e, LocusSpan span) {
  const double* q = ProportionsOf(s, e, n);
  const std::size_t first = static_cast<std::size_t>(span.first);
  return CopyModel{e.P.data() + 2 * first * static_cast<std::size_t>(AlleleSlots(s)), AlleleSlots(s), s.MISSING,
                   e.Retention.data() + first, q[0], q[1], {Reachable(q[0]), Reachable(q[1])}, span.loci,
                   span.first};
}

// The arrays of copy `line` of a genotype set whose copies start at `copies`
// (NUMLOCI codes each), analysed into work, from the locus `first` on.
CopyArrays CopyArraysOf(const Settings& s, const int* copies, int line, HmmWork& work, int first) {
  const std::size_t loci = static_cast<std::size_t>(s.NUMLOCI) * static_cast<std::size_t>(line) +
                           static_cast<std::size_t>(first);
  return CopyArrays{copies + loci, work.ForwardProbs.data() + 2 * loci, work.ScaleFactors.data() + loci,
                    work.Posteriors.data() + 2 * loci};
}

// Emissions e_l(0), e_l(1) of pack p: the frequency of each chain's allele,
// 1 when missing.
template <class P>
VELTRO_LANES_INLINE void Emissions(const CopyModel& m, const CopyFlight<P>& flight, int p, int l, P& e0, P& e1) {
  const auto codes = CodesAt(P{}, [&](int c) { return flight.At(p, c).genotypes[l]; });
  const double* row = m.P + static_cast<std::int64_t>(2 * l) * m.slots;
  e0 = FrequencyOf(row, codes, m.missing, m.slots == 2);
  e1 = FrequencyOf(row + m.slots, codes, m.missing, m.slots == 2);
}

// Scales two unscaled values by the reciprocal of their double sum.
template <class P>
VELTRO_LANES_INLINE void ScalePair(P& f0, P& f1, P& scale) {
  P sum{};
  sum += f0;
  sum += f1;
  scale = 1.0 / sum;
  f0 *= scale;
  f1 *= scale;
}

// The scale factors of locus l of pack p; stores them.
template <class P>
VELTRO_LANES_INLINE P ScaleAt(const CopyFlight<P>& flight, int p, int l) {
  return PackOf<P>([&](int c) { return flight.At(p, c).scale[l]; });
}

template <class P>
VELTRO_LANES_INLINE void StoreScale(const CopyFlight<P>& flight, int p, int l, const P& scale) {
  for (int c = 0; c < flight.Stored(p); ++c) flight.At(p, c).scale[l] = LaneOf(scale, c);
}

// The forward values and scale factors of a flight of copies.
template <class P, int Packs>
VELTRO_LANES_INLINE void ForwardCopies(const CopyModel& m, const CopyFlight<P>& flight) {
  P f0[Packs], f1[Packs];
  for (int p = 0; p < Packs; ++p) {
    P e0, e1, scale;
    Emissions(m, flight, p, 0, e0, e1);
    f0[p] = m.q0 * e0;
    f1[p] = m.q1 * e1;
    ScalePair(f0[p], f1[p], scale);
    StoreScale(flight, p, 0, scale);
    StorePairs(f0[p], f1[p], flight.Stored(p), [&](int c) { return flight.At(p, c).F; });
  }
  for (int l = 1; l < m.loci; ++l) {
    const CopyKernel K = KernelAt(m.retention[l], m.q0, m.q1);
    for (int p = 0; p < Packs; ++p) {
      P e0, e1, scale;
      Emissions(m, flight, p, l, e0, e1);
      const SinglePackOf<P> zero{};
      const SinglePackOf<P> sum0 = AddSingle(AddSingle(zero, f0[p] * K.from[0][0]), f1[p] * K.from[1][0]);
      const SinglePackOf<P> sum1 = AddSingle(AddSingle(zero, f0[p] * K.from[0][1]), f1[p] * K.from[1][1]);
      f0[p] = ToDouble(sum0) * e0;
      f1[p] = ToDouble(sum1) * e1;
      ScalePair(f0[p], f1[p], scale);
      StoreScale(flight, p, l, scale);
      StorePairs(f0[p], f1[p], flight.Stored(p), [&](int c) { return flight.At(p, c).F + 2 * l; });
    }
  }
}

// Normalises F * B of locus l of pack p into its copies' posteriors; on
// failure records the locus in failed[chain] (the pass runs downwards, so
// the lowest one remains).
template <class P>
VELTRO_LANES_INLINE void PosteriorAt(const CopyFlight<P>& flight, int p, int l, const P& b0, const P& b1, int* failed) {
  P f0, f1;
  LoadPairs([&](int c) { return flight.At(p, c).F + 2 * l; }, f0, f1);
  const P product[2] = {f0 * b0, f1 * b1};
  P normalised[2] = {};
  const auto positive = NormaliseProducts(product, normalised);
  if (AllPositive(flight.Stored(p), positive, failed + p * LaneCount<P>, l)) {
    StorePairs(normalised[0], normalised[1], flight.Stored(p), [&](int c) { return flight.At(p, c).posterior + 2 * l; });
    return;
  }
  for (int c = 0; c < flight.Stored(p); ++c) {
    if (!LaneTrue(positive, c)) continue;
    double* const to = flight.At(p, c).posterior + 2 * l;
    to[0] = LaneOf(normalised[0], c);
    to[1] = LaneOf(normalised[1], c);
  }
}

// The backward pass of a flight of copies with their posteriors. failed[i]
// becomes the first locus of chain i whose posteriors could not be
// normalised, or -1.
template <class P, int Packs>
VELTRO_LANES_INLINE void BackwardCopies(const CopyModel& m, const CopyFlight<P>& flight, int* failed) {
  const int last = m.loci - 1;
  P b0[Packs], b1[Packs];
  for (int c = 0; c < Packs * LaneCount<P>; ++c) failed[c] = -1;
  for (int p = 0; p < Packs; ++p) {
    const P scale = ScaleAt(flight, p, last);
    b0[p] = HeldBackward(m.reachable[0], scale);
    b1[p] = HeldBackward(m.reachable[1], scale);
    PosteriorAt(flight, p, last, b0[p], b1[p], failed);
  }
  for (int l = last - 1; l >= 0; --l) {
    const CopyKernel K = KernelAt(m.retention[l + 1], m.q0, m.q1);
    for (int p = 0; p < Packs; ++p) {
      P e0, e1;
      Emissions(m, flight, p, l + 1, e0, e1);
      const SinglePackOf<P> zero{};
      const SinglePackOf<P> sum0 =
          AddSingle(AddSingle(zero, (b0[p] * K.from[0][0]) * e0), (b1[p] * K.from[0][1]) * e1);
      const SinglePackOf<P> sum1 =
          AddSingle(AddSingle(zero, (b0[p] * K.from[1][0]) * e0), (b1[p] * K.from[1][1]) * e1);
      const P scale = ScaleAt(flight, p, l);
      b0[p] = HeldBackward(m.reachable[0], ToDouble(sum0) * scale);
      b1[p] = HeldBackward(m.reachable[1], ToDouble(sum1) * scale);
      PosteriorAt(flight, p, l, b0[p], b1[p], failed);
    }
  }
}

// Both passes for a flight of copies; a zero likelihood is reported for the
// first of them that has one.
template <class P, int Packs>
VELTRO_LANES_INLINE void AnalyseCopies(int n, const CopyModel& m, const CopyFlight<P>& flight) {
  ForwardCopies<P, Packs>(m, flight);
  int failed[Packs * LaneCount<P>];
  BackwardCopies<P, Packs>(m, flight, failed);
  ReportFirstZeroLikelihood(n, flight, failed, m.loci, m.first);
}

// Every copy of every set over span, in the order a zero likelihood is
// looked for: set by set and copy by copy, in flights of packs P.
template <class P>
void AnalyseCopySets(const Settings& s, int n, const Estimates& e, const int* const* copies, int sets,
                     HmmWork* work, LocusSpan span) {
  const CopyModel m = CopyModelOf(s, n, e, span);
  const int chains = sets * s.LINES;
  const auto chainAt = [&](int i) {
    return CopyArraysOf(s, copies[i / s.LINES], i % s.LINES, work[i / s.LINES], span.first);
  };
  InFlights<CopyArrays, P>(chains, chainAt, [&](const CopyFlight<P>& flight, auto packs) {
    AnalyseCopies<P, decltype(packs)::value>(n, m, flight);
  });
}

}  // namespace
}  // namespace veltro

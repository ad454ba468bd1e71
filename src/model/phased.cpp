// The two-state kernel of phased data: each allele copy a chain of its own,
// run forward, then backward with the posteriors formed as each locus is
// reached, so that backward values live only in locals. The copies of an
// individual share everything but their alleles, so they run side by side as
// lanes, each lane with the same operations as a lone copy: the chains are
// independent and the processor overlaps them.
#include <cstddef>
#include <cstdint>

#include "model/hmm.h"
#include "model/kernel.h"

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

// The model of the chain over span, its locus 0 the span's first.
CopyModel ModelOf(const Settings& s, int n, const Estimates& e, LocusSpan span) {
  const double* q = ProportionsOf(s, e, n);
  const std::size_t first = static_cast<std::size_t>(span.first);
  return CopyModel{e.P.data() + 2 * first * static_cast<std::size_t>(AlleleSlots(s)), AlleleSlots(s), s.MISSING,
                   e.Retention.data() + first, q[0], q[1], {Reachable(q[0]), Reachable(q[1])}, span.loci,
                   span.first};
}

// The arrays of copy `line` of a genotype set whose copies start at `copies`
// (NUMLOCI codes each), analysed into work, from the locus `first` on.
CopyArrays ArraysOf(const Settings& s, const int* copies, int line, HmmWork& work, int first) {
  const std::size_t loci = static_cast<std::size_t>(s.NUMLOCI) * static_cast<std::size_t>(line) +
                           static_cast<std::size_t>(first);
  return CopyArrays{copies + loci, work.ForwardProbs.data() + 2 * loci, work.ScaleFactors.data() + loci,
                    work.Posteriors.data() + 2 * loci};
}

// Emissions e_l(0), e_l(1): the frequency of the copy's allele, 1 when missing.
inline void Emissions(const CopyModel& m, int g, int l, double& e0, double& e1) {
  if (g == m.missing) {
    e0 = 1.0;
    e1 = 1.0;
    return;
  }
  const double* row = m.P + static_cast<std::int64_t>(2 * l) * m.slots + g;
  e0 = row[0];
  e1 = row[m.slots];
}

// Scales two unscaled values by the reciprocal of their double sum.
inline void ScalePair(double& f0, double& f1, double& scale) {
  double sum = 0.0;
  sum += f0;
  sum += f1;
  scale = 1.0 / sum;
  f0 *= scale;
  f1 *= scale;
}

// The forward values and scale factors of Lanes copies.
template <int Lanes>
void ForwardCopies(const CopyModel& m, const CopyArrays (&copy)[Lanes]) {
  double f0[Lanes], f1[Lanes];
  for (int c = 0; c < Lanes; ++c) {
    double e0, e1;
    Emissions(m, copy[c].genotypes[0], 0, e0, e1);
    f0[c] = m.q0 * e0;
    f1[c] = m.q1 * e1;
    ScalePair(f0[c], f1[c], copy[c].scale[0]);
    copy[c].F[0] = f0[c];
    copy[c].F[1] = f1[c];
  }
  for (int l = 1; l < m.loci; ++l) {
    const CopyKernel K = KernelAt(m.retention[l], m.q0, m.q1);
    for (int c = 0; c < Lanes; ++c) {
      double e0, e1;
      Emissions(m, copy[c].genotypes[l], l, e0, e1);
      const float sum0 = AddSingle(AddSingle(0.0f, f0[c] * K.from[0][0]), f1[c] * K.from[1][0]);
      const float sum1 = AddSingle(AddSingle(0.0f, f0[c] * K.from[0][1]), f1[c] * K.from[1][1]);
      f0[c] = static_cast<double>(sum0) * e0;
      f1[c] = static_cast<double>(sum1) * e1;
      ScalePair(f0[c], f1[c], copy[c].scale[l]);
      copy[c].F[2 * l] = f0[c];
      copy[c].F[2 * l + 1] = f1[c];
    }
  }
}

// Normalises F * B of locus l into the copy's posteriors; on failure records
// the locus (the pass runs downwards, so the lowest one remains).
inline void PosteriorAt(const CopyArrays& copy, int l, double b0, double b1, int& failed) {
  const double product[2] = {copy.F[2 * l] * b0, copy.F[2 * l + 1] * b1};
  double normalised[2];
  if (!NormaliseProducts(product, normalised)) {
    failed = l;
    return;
  }
  copy.posterior[2 * l] = normalised[0];
  copy.posterior[2 * l + 1] = normalised[1];
}

// The backward pass of Lanes copies with their posteriors. failed[c] becomes
// the first locus of copy c whose posteriors could not be normalised, or -1.
template <int Lanes>
void BackwardCopies(const CopyModel& m, const CopyArrays (&copy)[Lanes], int (&failed)[Lanes]) {
  const int last = m.loci - 1;
  double b0[Lanes], b1[Lanes];
  for (int c = 0; c < Lanes; ++c) {
    failed[c] = -1;
    b0[c] = HeldBackward(m.reachable[0], copy[c].scale[last]);
    b1[c] = HeldBackward(m.reachable[1], copy[c].scale[last]);
    PosteriorAt(copy[c], last, b0[c], b1[c], failed[c]);
  }
  for (int l = last - 1; l >= 0; --l) {
    const CopyKernel K = KernelAt(m.retention[l + 1], m.q0, m.q1);
    for (int c = 0; c < Lanes; ++c) {
      double e0, e1;
      Emissions(m, copy[c].genotypes[l + 1], l + 1, e0, e1);
      const float sum0 =
          AddSingle(AddSingle(0.0f, (b0[c] * K.from[0][0]) * e0), (b1[c] * K.from[0][1]) * e1);
      const float sum1 =
          AddSingle(AddSingle(0.0f, (b0[c] * K.from[1][0]) * e0), (b1[c] * K.from[1][1]) * e1);
      b0[c] = HeldBackward(m.reachable[0], static_cast<double>(sum0) * copy[c].scale[l]);
      b1[c] = HeldBackward(m.reachable[1], static_cast<double>(sum1) * copy[c].scale[l]);
      PosteriorAt(copy[c], l, b0[c], b1[c], failed[c]);
    }
  }
}

// Both passes for Lanes copies; a zero likelihood is reported for the first
// of them that has one.
template <int Lanes>
void AnalyseCopies(int n, const CopyModel& m, const CopyArrays* chains) {
  CopyArrays copy[Lanes];
  for (int c = 0; c < Lanes; ++c) copy[c] = chains[c];
  ForwardCopies(m, copy);
  int failed[Lanes];
  BackwardCopies(m, copy, failed);
  for (int c = 0; c < Lanes; ++c) {
    if (failed[c] >= 0) ZeroLikelihood(n, copy[c].scale, m.loci, failed[c], m.first);
  }
}

}  // namespace

void PhasedForward(const Settings& s, int n, const Estimates& e, const int* copies, HmmWork& work) {
  const CopyModel m = ModelOf(s, n, e, LocusSpan{0, s.NUMLOCI});
  for (int line = 0; line < s.LINES; ++line) {
    const CopyArrays copy[1] = {ArraysOf(s, copies, line, work, 0)};
    ForwardCopies(m, copy);
  }
}

void PhasedSets(const Settings& s, int n, const Estimates& e, const int* const* copies, int sets,
                HmmWork* work, LocusSpan span) {
  const CopyModel m = ModelOf(s, n, e, span);
  // The chains in the order a zero likelihood is looked for, set by set and
  // copy by copy, taken four at a time while there are four.
  const int chains = sets * s.LINES;
  CopyArrays group[4];
  for (int first = 0; first < chains;) {
    const int size = chains - first >= 4 ? 4 : chains - first >= 2 ? 2 : 1;
    for (int c = 0; c < size; ++c) {
      const int set = (first + c) / s.LINES;
      group[c] = ArraysOf(s, copies[set], (first + c) % s.LINES, work[set], span.first);
    }
    if (size == 4) {
      AnalyseCopies<4>(n, m, group);
    } else if (size == 2) {
      AnalyseCopies<2>(n, m, group);
    } else {
      AnalyseCopies<1>(n, m, group);
    }
    first += size;
  }
}

}  // namespace veltro

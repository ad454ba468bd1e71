// The two-state kernel of phased data: each allele copy a chain of its own,
// run forward, then backward with the posteriors formed as each locus is
// reached, so that backward values live only in locals.
#include <cstddef>
#include <cstdint>

#include "model/hmm.h"
#include "model/kernel.h"

namespace veltro {

namespace {

// What one copy's passes read.
struct CopyInputs {
  const int* genotypes;    // the copy's allele codes, locus by locus
  const double* P;         // estimates.P
  std::int64_t slots;      // AlleleSlots
  int missing;             // the recoded missing code
  const double* retention;  // estimates.Retention
  double q0, q1;
  int loci;
};

// Emissions e_l(0), e_l(1): the frequency of the copy's allele, 1 when missing.
inline void Emissions(const CopyInputs& in, int l, double& e0, double& e1) {
  const int g = in.genotypes[l];
  if (g == in.missing) {
    e0 = 1.0;
    e1 = 1.0;
    return;
  }
  const double* row = in.P + static_cast<std::int64_t>(2 * l) * in.slots + g;
  e0 = row[0];
  e1 = row[in.slots];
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

// F (two values per locus) and the scale factors of one copy.
void ForwardCopy(const CopyInputs& in, double* F, double* scale) {
  double e0, e1;
  Emissions(in, 0, e0, e1);
  double f0 = in.q0 * e0;
  double f1 = in.q1 * e1;
  ScalePair(f0, f1, scale[0]);
  F[0] = f0;
  F[1] = f1;
  for (int l = 1; l < in.loci; ++l) {
    const CopyKernel K = KernelAt(in.retention[l], in.q0, in.q1);
    Emissions(in, l, e0, e1);
    const float sum0 = AddSingle(AddSingle(0.0f, f0 * K.from[0][0]), f1 * K.from[1][0]);
    const float sum1 = AddSingle(AddSingle(0.0f, f0 * K.from[0][1]), f1 * K.from[1][1]);
    f0 = static_cast<double>(sum0) * e0;
    f1 = static_cast<double>(sum1) * e1;
    ScalePair(f0, f1, scale[l]);
    F[2 * l] = f0;
    F[2 * l + 1] = f1;
  }
}

// Normalises F * B of locus l into posterior[2 l], [2 l + 1]; on failure
// records the locus (the pass runs downwards, so the lowest one remains).
inline void PosteriorAt(const double* F, int l, double b0, double b1, double* posterior, int& failed) {
  const double product[2] = {F[2 * l] * b0, F[2 * l + 1] * b1};
  double normalised[2];
  if (!NormaliseProducts(product, normalised)) {
    failed = l;
    return;
  }
  posterior[2 * l] = normalised[0];
  posterior[2 * l + 1] = normalised[1];
}

// The backward pass of one copy with its posteriors. Returns the first locus
// whose posteriors could not be normalised, or -1.
int BackwardCopy(const CopyInputs& in, const double* F, const double* scale, double* posterior) {
  int failed = -1;
  const int last = in.loci - 1;
  double b0 = scale[last];
  double b1 = scale[last];
  PosteriorAt(F, last, b0, b1, posterior, failed);
  for (int l = last - 1; l >= 0; --l) {
    const CopyKernel K = KernelAt(in.retention[l + 1], in.q0, in.q1);
    double e0, e1;
    Emissions(in, l + 1, e0, e1);
    const float sum0 = AddSingle(AddSingle(0.0f, (b0 * K.from[0][0]) * e0), (b1 * K.from[0][1]) * e1);
    const float sum1 = AddSingle(AddSingle(0.0f, (b0 * K.from[1][0]) * e0), (b1 * K.from[1][1]) * e1);
    b0 = static_cast<double>(sum0) * scale[l];
    b1 = static_cast<double>(sum1) * scale[l];
    PosteriorAt(F, l, b0, b1, posterior, failed);
  }
  return failed;
}

}  // namespace

void PhasedHMM(const Settings& s, int n, const Estimates& e, const std::vector<int>& Genotypes, HmmWork& work,
               std::vector<double>& LocusPosteriors) {
  const double* q = ProportionsOf(s, e, n);
  const std::size_t loci = static_cast<std::size_t>(s.NUMLOCI);
  for (int line = 0; line < s.LINES; ++line) {
    const std::size_t first = GenotypeIndex(s, n, line, 0);
    const CopyInputs in{Genotypes.data() + first, e.P.data(), AlleleSlots(s), s.MISSING,
                        e.Retention.data(),       q[0],       q[1],           s.NUMLOCI};
    double* F = work.ForwardProbs.data() + 2 * loci * static_cast<std::size_t>(line);
    double* scale = work.ScaleFactors.data() + loci * static_cast<std::size_t>(line);
    ForwardCopy(in, F, scale);
    const int failed = BackwardCopy(in, F, scale, LocusPosteriors.data() + 2 * first);
    if (failed >= 0) ZeroLikelihood(n, scale, s.NUMLOCI, failed);
  }
}

}  // namespace veltro

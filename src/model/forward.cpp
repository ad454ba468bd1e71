// Forward pass of the ancestry HMM; the model and its scaling are described
// in model/hmm.h.
#include <cstddef>

#include "model/hmm.h"
#include "model/kernel.h"

namespace veltro {

double Kernel(const Settings& settings, int l, int n, int to, int from, const Estimates& estimates,
              const std::vector<double>& MapDistances) {
  const double c =
      Retention(estimates.R[static_cast<std::size_t>(n)], MapDistances[static_cast<std::size_t>(l)]);
  return KernelValue(c, ProportionsOf(settings, estimates, n)[to], to == from);
}

namespace {

// Sums the count unscaled values in double, stores the reciprocal as the
// scale factor and scales the values in place.
void ScaleLocus(double* values, int count, double& scale) {
  double sum = 0.0;
  for (int s = 0; s < count; ++s) sum += values[s];
  scale = 1.0 / sum;
  for (int s = 0; s < count; ++s) values[s] *= scale;
}

// The copies are independent chains; they are walked side by side so that
// the retention probability of a locus is formed once for all of them.
void ForwardPhased(const Settings& s, int n, const InputData& data, const Estimates& e,
                   const std::vector<int>& Genotypes, HmmWork& work) {
  const int M = s.MAXPOPS;
  const double* q = ProportionsOf(s, e, n);
  const double rate = e.R[static_cast<std::size_t>(n)];
  double* F = work.ForwardProbs.data();
  for (int line = 0; line < s.LINES; ++line) {
    const int g0 = Genotypes[GenotypeIndex(s, n, line, 0)];
    for (int k = 0; k < M; ++k) F[PhasedState(s, 0, line, k)] = q[k] * PhasedEmission(s, e, 0, k, g0);
    ScaleLocus(F + PhasedState(s, 0, line, 0), M, work.ScaleFactors[PhasedScale(s, 0, line)]);
  }
  for (int l = 1; l < s.NUMLOCI; ++l) {
    const double c = Retention(rate, data.MapDistances[static_cast<std::size_t>(l)]);
    for (int line = 0; line < s.LINES; ++line) {
      const int g = Genotypes[GenotypeIndex(s, n, line, l)];
      const double* previous = F + PhasedState(s, l - 1, line, 0);
      for (int k = 0; k < M; ++k) {
        float sum = 0.0f;
        for (int kp = 0; kp < M; ++kp) sum = AddSingle(sum, previous[kp] * KernelValue(c, q[k], kp == k));
        F[PhasedState(s, l, line, k)] = static_cast<double>(sum) * PhasedEmission(s, e, l, k, g);
      }
      ScaleLocus(F + PhasedState(s, l, line, 0), M, work.ScaleFactors[PhasedScale(s, l, line)]);
    }
  }
}

// Locus 0 of unphased data: (Q_i * Q_j) * e_0(i, j), with the listed term
// alone as emission under the Markov phase model.
void ForwardPairsFirstLocus(const Settings& s, bool mixture, double phi, const PairAlleles& alleles,
                            const double* q, double* F) {
  const int M = s.MAXPOPS;
  for (int i = 0; i < M; ++i) {
    for (int j = 0; j < M; ++j) {
      const double emission = mixture ? alleles.Mixture(phi, i, j) : alleles.Listed(i, j);
      F[PairState(s, 0, i, j)] = (q[i] * q[j]) * emission;
    }
  }
}

// One locus l >= 1 of the per-locus phase mixture model: a single-precision
// sum of F * (K * K), then times the mixture emission.
void ForwardMixtureLocus(const Settings& s, int l, double c, double phi, const PairAlleles& alleles,
                         const double* q, double* F) {
  const int M = s.MAXPOPS;
  const double* previous = F + PairState(s, l - 1, 0, 0);
  for (int i = 0; i < M; ++i) {
    for (int j = 0; j < M; ++j) {
      float sum = 0.0f;
      for (int ip = 0; ip < M; ++ip) {
        const double ki = KernelValue(c, q[i], ip == i);
        for (int jp = 0; jp < M; ++jp) {
          const double transition = ki * KernelValue(c, q[j], jp == j);
          sum = AddSingle(sum, previous[ip * M + jp] * transition);
        }
      }
      F[PairState(s, l, i, j)] = static_cast<double>(sum) * alleles.Mixture(phi, i, j);
    }
  }
}

// One locus l >= 1 of the Markov phase model: a double sum of
// (F * listed) * T; the listed term is not applied again after the sum.
void ForwardMarkovLocus(const Settings& s, int l, double c, double phi, const PairAlleles& alleles,
                        const double* q, double* F) {
  const int M = s.MAXPOPS;
  const double* previous = F + PairState(s, l - 1, 0, 0);
  for (int i = 0; i < M; ++i) {
    for (int j = 0; j < M; ++j) {
      const double listed = alleles.Listed(i, j);
      double sum = 0.0;
      for (int ip = 0; ip < M; ++ip) {
        for (int jp = 0; jp < M; ++jp) {
          sum += (previous[ip * M + jp] * listed) * MarkovTransition(c, phi, q, ip, jp, i, j);
        }
      }
      F[PairState(s, l, i, j)] = sum;
    }
  }
}

void ForwardPairs(const Settings& s, int n, const InputData& data, const Estimates& e,
                  const std::vector<int>& Genotypes, HmmWork& work) {
  const int M = s.MAXPOPS;
  const double* q = ProportionsOf(s, e, n);
  const double rate = e.R[static_cast<std::size_t>(n)];
  const bool mixture = data.PhaseMixture[static_cast<std::size_t>(n)] == 1;
  const std::size_t phaseRow = static_cast<std::size_t>(static_cast<std::int64_t>(n) * s.NUMLOCI);
  double* F = work.ForwardProbs.data();
  ForwardPairsFirstLocus(s, mixture, data.PhaseInfo[phaseRow], AllelesAt(s, e, Genotypes, n, 0), q, F);
  ScaleLocus(F, M * M, work.ScaleFactors[0]);
  for (int l = 1; l < s.NUMLOCI; ++l) {
    const double c = Retention(rate, data.MapDistances[static_cast<std::size_t>(l)]);
    const double phi = data.PhaseInfo[phaseRow + static_cast<std::size_t>(l)];
    const PairAlleles alleles = AllelesAt(s, e, Genotypes, n, l);
    if (mixture) {
      ForwardMixtureLocus(s, l, c, phi, alleles, q, F);
    } else {
      ForwardMarkovLocus(s, l, c, phi, alleles, q, F);
    }
    ScaleLocus(F + PairState(s, l, 0, 0), M * M, work.ScaleFactors[static_cast<std::size_t>(l)]);
  }
}

}  // namespace

void MyForward(const Settings& settings, int n, const InputData& data, const Estimates& estimates,
               const std::vector<int>& Genotypes, HmmWork& work) {
  if (settings.PHASED != 0) {
    ForwardPhased(settings, n, data, estimates, Genotypes, work);
  } else {
    ForwardPairs(settings, n, data, estimates, Genotypes, work);
  }
}

}  // namespace veltro

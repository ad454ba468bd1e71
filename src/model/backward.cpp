// Backward pass of the ancestry HMM; the model and its scaling are described
// in model/hmm.h. Every running sum here is single precision. The factors of
// a step that depend only on the state at l + 1 are formed once per step and
// kept in StatePosteriors at l + 1, free until the posterior step fills it.
#include <cstddef>

#include "model/hmm.h"
#include "model/kernel.h"

namespace veltro {

namespace {

// The copies are walked side by side, as in the forward pass.
void BackwardPhased(const Settings& s, int n, const InputData& data, const Estimates& e,
                    const std::vector<int>& Genotypes, HmmWork& work) {
  const int M = s.MAXPOPS;
  const int L = s.NUMLOCI;
  const double* q = ProportionsOf(s, e, n);
  const double rate = e.R[static_cast<std::size_t>(n)];
  double* B = work.BackwardProbs.data();
  for (int line = 0; line < s.LINES; ++line) {
    const double last = work.ScaleFactors[PhasedScale(s, L - 1, line)];
    for (int k = 0; k < M; ++k) B[PhasedState(s, L - 1, line, k)] = last;
  }
  for (int l = L - 2; l >= 0; --l) {
    const double c = Retention(rate, data.MapDistances[static_cast<std::size_t>(l + 1)]);
    for (int line = 0; line < s.LINES; ++line) {
      const int g = Genotypes[GenotypeIndex(s, n, line, l + 1)];
      double* emission = work.StatePosteriors.data() + PhasedState(s, l + 1, line, 0);
      for (int kp = 0; kp < M; ++kp) emission[kp] = PhasedEmission(s, e, l + 1, kp, g);
      const double* next = B + PhasedState(s, l + 1, line, 0);
      const double scale = work.ScaleFactors[PhasedScale(s, l, line)];
      for (int k = 0; k < M; ++k) {
        float sum = 0.0f;
        for (int kp = 0; kp < M; ++kp) {
          sum = AddSingle(sum, (next[kp] * KernelValue(c, q[kp], k == kp)) * emission[kp]);
        }
        B[PhasedState(s, l, line, k)] = static_cast<double>(sum) * scale;
      }
    }
  }
}

// One step from locus l + 1 back to l of the per-locus phase mixture model:
// terms ((B * K) * K) * [phi listed + (1 - phi) swapped], the bracket given
// per pair in `emission`.
void BackwardMixtureLocus(const Settings& s, int l, double c, const double* emission, const double* q,
                          double scale, double* B) {
  const int M = s.MAXPOPS;
  const double* next = B + PairState(s, l + 1, 0, 0);
  for (int i = 0; i < M; ++i) {
    for (int j = 0; j < M; ++j) {
      float sum = 0.0f;
      for (int ip = 0; ip < M; ++ip) {
        const double ki = KernelValue(c, q[ip], i == ip);
        for (int jp = 0; jp < M; ++jp) {
          const double term =
              ((next[ip * M + jp] * ki) * KernelValue(c, q[jp], j == jp)) * emission[ip * M + jp];
          sum = AddSingle(sum, term);
        }
      }
      B[PairState(s, l, i, j)] = static_cast<double>(sum) * scale;
    }
  }
}

// One step from locus l + 1 back to l of the Markov phase model: terms
// (B * listed) * T((i, j) -> (i', j')), the product B * listed given per
// pair in `weighted`.
void BackwardMarkovLocus(const Settings& s, int l, double c, double phi, const double* weighted,
                         const double* q, double scale, double* B) {
  const int M = s.MAXPOPS;
  for (int i = 0; i < M; ++i) {
    for (int j = 0; j < M; ++j) {
      float sum = 0.0f;
      for (int ip = 0; ip < M; ++ip) {
        for (int jp = 0; jp < M; ++jp) {
          const double term = weighted[ip * M + jp] * MarkovTransition(c, phi, q, i, j, ip, jp);
          sum = AddSingle(sum, term);
        }
      }
      B[PairState(s, l, i, j)] = static_cast<double>(sum) * scale;
    }
  }
}

void BackwardPairs(const Settings& s, int n, const InputData& data, const Estimates& e,
                   const std::vector<int>& Genotypes, HmmWork& work) {
  const int M = s.MAXPOPS;
  const int L = s.NUMLOCI;
  const double* q = ProportionsOf(s, e, n);
  const double rate = e.R[static_cast<std::size_t>(n)];
  const bool mixture = data.PhaseMixture[static_cast<std::size_t>(n)] == 1;
  const std::size_t phaseRow = static_cast<std::size_t>(static_cast<std::int64_t>(n) * L);
  double* B = work.BackwardProbs.data();
  const double last = work.ScaleFactors[static_cast<std::size_t>(L - 1)];
  for (int pair = 0; pair < M * M; ++pair)
    B[PairState(s, L - 1, 0, 0) + static_cast<std::size_t>(pair)] = last;
  for (int l = L - 2; l >= 0; --l) {
    const double c = Retention(rate, data.MapDistances[static_cast<std::size_t>(l + 1)]);
    const double phi = data.PhaseInfo[phaseRow + static_cast<std::size_t>(l + 1)];
    const PairAlleles alleles = AllelesAt(s, e, Genotypes, n, l + 1);
    const double scale = work.ScaleFactors[static_cast<std::size_t>(l)];
    // Per pair at l + 1, the factor that does not depend on the pair at l:
    // the mixture's bracket, or the Markov model's backward value times
    // the listed term.
    double* perPair = work.StatePosteriors.data() + PairState(s, l + 1, 0, 0);
    const double* next = B + PairState(s, l + 1, 0, 0);
    for (int ip = 0; ip < M; ++ip) {
      for (int jp = 0; jp < M; ++jp) {
        perPair[ip * M + jp] =
            mixture ? alleles.Mixture(phi, ip, jp) : next[ip * M + jp] * alleles.Listed(ip, jp);
      }
    }
    if (mixture) {
      BackwardMixtureLocus(s, l, c, perPair, q, scale, B);
    } else {
      BackwardMarkovLocus(s, l, c, phi, perPair, q, scale, B);
    }
  }
}

}  // namespace

void MyBackward(const Settings& settings, int n, const InputData& data, const Estimates& estimates,
                const std::vector<int>& Genotypes, HmmWork& work) {
  if (settings.PHASED != 0) {
    BackwardPhased(settings, n, data, estimates, Genotypes, work);
  } else {
    BackwardPairs(settings, n, data, estimates, Genotypes, work);
  }
}

}  // namespace veltro

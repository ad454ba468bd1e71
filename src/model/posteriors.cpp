// Posterior ancestry states of one individual, the per-individual analysis
// and the layout of LocusPosteriors.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

#include "base/kill.h"
#include "model/hmm.h"
#include "model/kernel.h"

namespace veltro {

void AllocateHmmWork(const Settings& s, HmmWork& work) {
  const bool phased = s.PHASED != 0;
  const std::int64_t states =
      phased ? CountOf({s.MAXPOPS, s.NUMLOCI, s.LINES}) : CountOf({s.MAXPOPS, s.MAXPOPS, s.NUMLOCI});
  Allocate(work.ForwardProbs, states);
  Allocate(work.BackwardProbs, states);
  Allocate(work.StatePosteriors, states);
  Allocate(work.ScaleFactors, phased ? CountOf({s.NUMLOCI, s.LINES}) : CountOf({s.NUMLOCI}));
}

namespace {

// Products below this sum are divided by it before normalising, so that they
// keep their precision.
constexpr double kTinySum = 1e-50;

// A zero forward sum at one locus makes every later value, and every
// backward value, not a number, so the locus where normalising fails is not
// where the likelihood vanished. The first scale factor of the copy that is
// not a positive finite number marks that locus.
int OriginOfZeroLikelihood(const Settings& s, const HmmWork& work, int line, int failedLocus) {
  for (int l = 0; l < s.NUMLOCI; ++l) {
    const double scale = s.PHASED != 0 ? work.ScaleFactors[PhasedScale(s, l, line)]
                                       : work.ScaleFactors[static_cast<std::size_t>(l)];
    if (!(scale > 0.0) || std::isinf(scale)) return l;
  }
  return failedLocus;
}

[[noreturn]] void ZeroLikelihood(const Settings& s, const HmmWork& work, int n, int line, int l) {
  FailLater("Zero likelihood! \n\nIndividual " + std::to_string(n + 1) + ", locus " +
            std::to_string(OriginOfZeroLikelihood(s, work, line, l) + 1) +
            ": the genotypes there have probability 0 under the estimates (an observed allele has "
            "frequency 0 in both populations at that locus?).\n");
}

// Normalises the count states that start at `first`: p(s) = F(s) * B(s),
// divided by 1e-50 when their sum is below it, then by their total. The
// products are formed again on each pass rather than kept in a scratch
// vector; they are the same doubles every time.
void NormaliseLocus(const Settings& s, int n, int line, int l, std::size_t first, int count, HmmWork& work) {
  const double* F = work.ForwardProbs.data() + first;
  const double* B = work.BackwardProbs.data() + first;
  double sum = 0.0;
  for (int k = 0; k < count; ++k) sum += F[k] * B[k];
  const bool tiny = sum < kTinySum;
  double total = 0.0;
  for (int k = 0; k < count; ++k) total += tiny ? (F[k] * B[k]) / kTinySum : F[k] * B[k];
  if (!(total > 0.0)) ZeroLikelihood(s, work, n, line, l);
  double* posterior = work.StatePosteriors.data() + first;
  for (int k = 0; k < count; ++k) posterior[k] = (tiny ? (F[k] * B[k]) / kTinySum : F[k] * B[k]) / total;
}

void StorePhased(const Settings& s, int n, const HmmWork& work, std::vector<double>& LocusPosteriors) {
  const int M = s.MAXPOPS;
  for (int line = 0; line < s.LINES; ++line) {
    for (int l = 0; l < s.NUMLOCI; ++l) {
      const std::size_t to = GenotypeIndex(s, n, line, l) * static_cast<std::size_t>(M);
      for (int k = 0; k < M; ++k)
        LocusPosteriors[to + static_cast<std::size_t>(k)] = work.StatePosteriors[PhasedState(s, l, line, k)];
    }
  }
}

void StorePairs(const Settings& s, int n, const HmmWork& work, std::vector<double>& LocusPosteriors) {
  const int M = s.MAXPOPS;
  for (int l = 0; l < s.NUMLOCI; ++l) {
    for (int i = 0; i < M; ++i) {
      for (int j = 0; j < M; ++j)
        LocusPosteriors[PairPosterior(s, n, i, j, l)] = work.StatePosteriors[PairState(s, l, i, j)];
    }
  }
}

}  // namespace

void MyConditional(const Settings& settings, int n, HmmWork& work) {
  const int M = settings.MAXPOPS;
  if (settings.PHASED != 0) {
    for (int line = 0; line < settings.LINES; ++line) {
      for (int l = 0; l < settings.NUMLOCI; ++l)
        NormaliseLocus(settings, n, line, l, PhasedState(settings, l, line, 0), M, work);
    }
  } else {
    for (int l = 0; l < settings.NUMLOCI; ++l)
      NormaliseLocus(settings, n, 0, l, PairState(settings, l, 0, 0), M * M, work);
  }
}

void MyHMM(const Settings& settings, int n, const InputData& data, const Estimates& estimates,
           const std::vector<int>& Genotypes, HmmWork& work, std::vector<double>& LocusPosteriors) {
  if (settings.USEPOPINFO != 0 && data.Individuals[static_cast<std::size_t>(n)].popflag != 0) return;
  MyForward(settings, n, data, estimates, Genotypes, work);
  MyBackward(settings, n, data, estimates, Genotypes, work);
  MyConditional(settings, n, work);
  if (settings.PHASED != 0) {
    StorePhased(settings, n, work, LocusPosteriors);
  } else {
    StorePairs(settings, n, work, LocusPosteriors);
  }
}

double AncestryFromFirstPopulation(const Settings& settings, const std::vector<double>& LocusPosteriors,
                                   int n, int line, int l) {
  if (settings.PHASED != 0)
    return LocusPosteriors[GenotypeIndex(settings, n, line, l) * static_cast<std::size_t>(settings.MAXPOPS)];
  double sum = 0.0;
  for (int i = 0; i < settings.MAXPOPS; ++i) sum += LocusPosteriors[PairPosterior(settings, n, i, 0, l)];
  return sum;
}

}  // namespace veltro

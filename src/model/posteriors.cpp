// The per-individual analysis, its work arrays, the zero-likelihood report
// and the reading of one individual's posteriors.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

#include "base/kill.h"
#include "model/hmm.h"
#include "model/kernel.h"

namespace veltro {

std::int64_t HmmScaleCount(const Settings& s) {
  return s.PHASED != 0 ? CountOf({s.NUMLOCI, s.LINES}) : CountOf({s.NUMLOCI});
}

std::int64_t HmmStateCount(const Settings& s) { return CountOf({s.PHASED != 0 ? 2 : 4, HmmScaleCount(s)}); }

std::int64_t HmmPosteriorCount(const Settings& s) {
  return CountOf({s.PHASED != 0 ? s.LINES : s.MAXPOPS, s.NUMLOCI, s.MAXPOPS});
}

std::int64_t HmmCopyCount(const Settings& s) { return CountOf({s.LINES, s.NUMLOCI}); }

void AllocateHmmWork(const Settings& s, HmmWork& work) {
  Allocate(work.ForwardProbs, HmmStateCount(s));
  Allocate(work.ScaleFactors, HmmScaleCount(s));
  Allocate(work.Posteriors, HmmPosteriorCount(s));
  Allocate(work.Copies, HmmCopyCount(s));
}

// A zero forward sum at one locus makes every later value, and every
// backward value, not a number, so the locus where normalising fails is not
// where the likelihood vanished. The first scale factor that is not a
// positive finite number marks that locus.
int OriginOfZeroLikelihood(const double* scale, int loci, int failedLocus) {
  for (int l = 0; l < loci; ++l) {
    if (!(scale[l] > 0.0) || std::isinf(scale[l])) return l;
  }
  return failedLocus;
}

void ZeroLikelihood(int n, const double* scale, int loci, int failedLocus, int first) {
  FailLater("Zero likelihood! \n\nIndividual " + std::to_string(n + 1) + ", locus " +
            std::to_string(first + OriginOfZeroLikelihood(scale, loci, failedLocus) + 1) +
            ": the genotypes there have probability 0 under the estimates (an observed allele has "
            "frequency 0 in both populations at that locus?).\n");
}

ChainLanes FastestChainLanes() {
#if defined(__x86_64__)
  static const bool avx2 = __builtin_cpu_supports("avx2");
  if (avx2) return ChainLanes::kAvx2;
#endif
  return ChainLanes::kPlain;
}

void MyForward(const Settings& settings, int n, const InputData& data, const Estimates& estimates,
               const int* copies, HmmWork& work) {
  if (settings.PHASED != 0) {
    PhasedForward(settings, n, estimates, copies, work);
  } else {
    UnphasedForward(settings, n, data, estimates, copies, work);
  }
}

namespace {

// Both passes over each chain of estimates.Chains in turn, or over the
// genome as one chain when there are none, carried in the fastest lanes.
void AnalyseChains(const Settings& settings, int n, const InputData& data, const Estimates& estimates,
                   const int* const* copies, int sets, HmmWork* work) {
  const ChainLanes lanes = FastestChainLanes();
  const LocusSpan genome{0, settings.NUMLOCI};
  const LocusSpan* chain = estimates.Chains.empty() ? &genome : estimates.Chains.data();
  const LocusSpan* const end = estimates.Chains.empty() ? &genome + 1 : chain + estimates.Chains.size();
  for (; chain != end; ++chain) {
    if (settings.PHASED != 0) {
      PhasedSets(settings, n, estimates, copies, sets, work, *chain, lanes);
    } else {
      UnphasedSets(settings, n, data, estimates, copies, sets, work, *chain, lanes);
    }
  }
}

}  // namespace

void MyHMMSets(const Settings& settings, int n, const InputData& data, const Estimates& estimates,
               const std::vector<const int*>& sets, std::vector<HmmWork>& work) {
  const int count = static_cast<int>(sets.size());
  if (settings.USEPOPINFO != 0 && data.Individuals[static_cast<std::size_t>(n)].popflag != 0) {
    for (int set = 0; set < count; ++set) {
      std::vector<double>& posteriors = work[static_cast<std::size_t>(set)].Posteriors;
      std::fill(posteriors.begin(), posteriors.end(), 0.0);
    }
    return;
  }
  AnalyseChains(settings, n, data, estimates, sets.data(), count, work.data());
}

void MyHMM(const Settings& settings, int n, const InputData& data, const Estimates& estimates,
           const int* copies, HmmWork& work) {
  if (settings.USEPOPINFO != 0 && data.Individuals[static_cast<std::size_t>(n)].popflag != 0) {
    std::fill(work.Posteriors.begin(), work.Posteriors.end(), 0.0);
    return;
  }
  AnalyseChains(settings, n, data, estimates, &copies, 1, &work);
}

}  // namespace veltro

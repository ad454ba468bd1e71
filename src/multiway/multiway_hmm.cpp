// The K-population analysis of one member: its model view of the run's
// arrays, its work arrays, the choice of kernel and the reading of its
// posteriors.
#include "multiway/multiway_hmm.h"

#include <cstddef>
#include <cstdint>
#include <string>

#include "base/arrays.h"
#include "base/kill.h"
#include "base/phase_rows.h"
#include "multiway/multiway_kernel.h"

namespace veltro {

namespace {

struct WorkCounts {
  std::int64_t states, scales, posteriors;
};

// Counts are in elements, not bytes. With K = 3 and 1000 loci, unphased data needs 9000 states,
// 1000 scales and 9000 posteriors; phased data with 2 lines needs 6000, 2000 and 6000, since each
// copy is a chain with its own scale factors.
WorkCounts CountsOf(const MultiwayModel& m) {
  const std::int64_t K = m.populations;
  if (m.phased) {
    const std::int64_t copyLoci = CountOf({m.lines, m.loci});
    return WorkCounts{CountOf({copyLoci, K}), copyLoci, CountOf({copyLoci, K})};
  }
  return WorkCounts{CountOf({m.loci, K, K}), m.loci, CountOf({K, m.loci, K})};
}

}  // namespace

// Takes raw pointers into the vectors of data and e, so resizing one of them afterwards leaves the
// model pointing at freed memory.
MultiwayModel MultiwayModelOf(const Settings& s, const InputData& data, const Estimates& e) {
  MultiwayModel m;
  m.populations = s.MAXPOPS;
  m.loci = s.NUMLOCI;
  m.lines = s.LINES;
  m.phased = s.PHASED != 0;
  m.missing = s.MISSING;
  m.slots = AlleleSlots(s);
  m.Q = e.Q.data();
  m.P = e.P.data();
  m.retention = e.Retention.data();
  m.phase = data.PhaseInfo.data();
  m.phaseRowPerMember = PhaseRowsKept(s);
  m.phaseMixture = data.PhaseMixture.data();
  return m;
}

std::int64_t MultiwayWorkBytes(const MultiwayModel& model) {
  const WorkCounts counts = CountsOf(model);
  // The sum is still in doubles here; the next step turns it into bytes. The unphased example of
  // CountsOf gives 19000 doubles, hence 152000 bytes.
  const std::int64_t doubles = SumOfBytes(SumOfBytes(counts.states, counts.scales), counts.posteriors);
  return CountOf({doubles, static_cast<std::int64_t>(sizeof(double))});
}

// Sizes come from the same CountsOf as MultiwayWorkBytes, so the bytes announced and the elements
// allocated stay in step.
void AllocateMultiwayWork(const MultiwayModel& model, MultiwayWork& work) {
  const WorkCounts counts = CountsOf(model);
  Allocate(work.ForwardProbs, counts.states);
  Allocate(work.ScaleFactors, counts.scales);
  Allocate(work.Posteriors, counts.posteriors);
}

void UnsupportedPopulations(int populations) {
  FailLater("The ancestry model takes 2 to 8 ancestral populations, but it was given " +
            std::to_string(populations) + ".\n");
}

// The locus named is the one OriginOfZeroLikelihood derives from the scale factors, which may
// differ from failedLocus, where the failure was noticed. Both numbers are printed from 1: n = 0
// is individual 1.
void MultiwayZeroLikelihood(int n, const double* scale, int loci, int failedLocus) {
  FailLater("Zero likelihood! \n\nIndividual " + std::to_string(n + 1) + ", locus " +
            std::to_string(OriginOfZeroLikelihood(scale, loci, failedLocus) + 1) +
            ": the genotypes there have probability 0 under the estimates (an observed allele has "
            "frequency 0 in every ancestral population of the individual at that locus?).\n");
}

void MultiwayHmm(const MultiwayModel& model, int n, const int* copies, MultiwayWork& work) {
  if (model.phased) {
    MultiwayPhased(model, n, copies, work);
  } else {
    MultiwayUnphased(model, n, copies, work);
  }
}

double CopyAncestry(const MultiwayModel& model, const MultiwayWork& work, int line, int l, int k) {
  const std::int64_t K = model.populations;
  const double* posteriors = work.Posteriors.data();
  if (model.phased) return posteriors[static_cast<std::size_t>((std::int64_t{line} * model.loci + l) * K + k)];
  // Pair (i, j) at (j * L + l) * K + i.
  auto pair = [&](std::int64_t i, std::int64_t j) {
    return posteriors[static_cast<std::size_t>((j * model.loci + l) * K + i)];
  };
  double sum = 0.0;
  // Copy 0 holds i at k and steps through the blocks of j; any other line is taken as copy 1 and
  // reads K adjacent entries of block k.
  for (std::int64_t other = 0; other < K; ++other) sum += line == 0 ? pair(k, other) : pair(other, k);
  return sum;
}

}  // namespace veltro

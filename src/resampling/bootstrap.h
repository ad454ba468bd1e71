// Parametric bootstrap of the null variance of a group's average ancestry.
#pragma once

#include <vector>

#include "base/progress.h"
#include "config/params.h"
#include "base/arrays.h"
#include "base/genotype_table.h"
#include "model/hmm.h"
#include "resampling/ran.h"

namespace veltro {

// Work buffer of one bootstrap thread. H below is the number of ancestry
// values per individual and locus: LINES for phased data, 1 for unphased
// data (the probability of copy 1).
struct BootstrapWork {
  std::vector<double> ReplicateValues;  // (l * H + h) * MCREPS + r, the member being bootstrapped
  // The replicates of one batch, simulated one after another and then
  // analysed side by side (MyHMMSets): kReplicateBatch sets of the member's
  // copies at (set * LINES + line) * NUMLOCI + l, and one HMM buffer each.
  std::vector<int> ReplicateGenotypes;
  std::vector<HmmWork> ReplicateHmm;
};

// Replicates of a member analysed side by side.
constexpr int kReplicateBatch = 4;

// The bytes of one thread's BootstrapWork. GetGenomeMoments sizes each
// buffer on the thread that uses it, when its first member starts.
std::int64_t BootstrapWorkBytes(const Settings& settings);

// Ancestry values per individual and locus: LINES for phased data, else 1.
int ValuesPerLocus(const Settings& settings);

// Mean and corrected sample variance (S2 - S1^2 / B) / (B - 1) of the B =
// replicates values, with S1 and S2 the sums of the deviations from the mean
// and of their squares. B = 1 gives a variance that is not a number.
void ReplicateMoments(const double* values, int replicates, double& mean, double& variance);

// For every individual whose phenotype is v, in file order: MCREPS times
// simulate its genotypes under the null model and rerun the HMM; its sample
// variance per locus and copy is added to the locus's sum. nullVariance[l]
// becomes that sum (in file order, copies in order) divided by (g * H)^2, g
// the group size. Prints the 0-based index of every 10th member. Genotypes,
// the observed table, is only read: each replicate is drawn into the
// thread's ReplicateGenotypes.
//
// Members run on as many threads as there are buffers in workers; each
// takes its draws from where the previous member's end (SimulationDraws), so
// the generator, the sums, the console text and the first failure in file
// order are those of one thread.
// meter, when given, advances one step per member, in file order.
void GetGenomeMoments(const Settings& settings, RandomSource& random, int v, std::vector<double>& nullVariance,
                      const InputData& data, const std::vector<int>& NumAlleles, const Estimates& estimates,
                      const GenotypeTable& Genotypes, std::vector<BootstrapWork>& workers,
                      Progress* meter = nullptr);

}  // namespace veltro

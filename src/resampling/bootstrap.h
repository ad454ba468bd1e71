// Parametric bootstrap of the null variance of a group's average ancestry.
#pragma once

#include <cstdint>
#include <vector>

#include "base/progress.h"
#include "config/params.h"
#include "base/arrays.h"
#include "base/genotype_table.h"
#include "model/group_scan.h"
#include "resampling/counter_stream.h"
#include "resampling/ran.h"

namespace veltro {

// Work buffer of one bootstrap thread. H below is the number of ancestry
// values per individual and locus: LINES for phased data, 1 for unphased
// data (the probability of copy 1).
struct BootstrapWork {
  // r * (NUMLOCI * H) + l * H + h: the replicates of the member being
  // bootstrapped, when it is bootstrapped whole (see kWholeMemberBytes).
  std::vector<double> ReplicateValues;
  // The replicates of one batch, simulated one after another and then
  // analysed side by side (MyHMMSets): kReplicateBatch sets of the member's
  // copies at (set * LINES + line) * NUMLOCI + l, and one HMM buffer each.
  std::vector<int> ReplicateGenotypes;
  std::vector<HmmWork> ReplicateHmm;
};

// Replicates of a member analysed side by side: enough chains for the HMM's
// AVX2 lanes to overlap two vectors (model/kernel.h).
constexpr int kReplicateBatch = 8;

// A member whose replicate values (H * NUMLOCI * MCREPS doubles) take at most
// this many bytes is bootstrapped whole by one thread, in its
// ReplicateValues. A larger one is cut into units of kReplicateBatch
// replicates that several threads run at once, its values held only while
// it is in flight: a per-thread buffer of that size would not fit.
constexpr std::int64_t kWholeMemberBytes = std::int64_t{4} << 20;

// The bytes GetGenomeMoments holds at once on threads threads: each thread's
// BootstrapWork (sized on the thread when its first unit starts), and the
// values and variances of the members in flight.
std::int64_t BootstrapBytes(const Settings& settings, int threads);

// Ancestry values per individual and locus: LINES for phased data, else 1.
int ValuesPerLocus(const Settings& settings);

// Mean and corrected sample variance (S2 - S1^2 / B) / (B - 1) of the B =
// replicates values, with S1 and S2 the sums of the deviations from the mean
// and of their squares, each sum in replicate order. B = 1 gives a variance
// that is not a number.
void ReplicateMoments(const double* values, int replicates, double& mean, double& variance);

// The same moments for each of columns columns of a table of replicates
// rows: column c of row r at table[r * rowStride + c]. Writes means[c] (when
// means is not null) and variances[c], bit for bit what ReplicateMoments
// gives for the column alone.
void ReplicateMomentsByColumn(const double* table, std::int64_t rowStride, int replicates, std::int64_t columns,
                              double* means, double* variances);

// The inputs every replicate is drawn and analysed from, all only read.
struct BootstrapModel {
  const InputData& data;
  const Estimates& estimates;
  const std::vector<int>& NumAlleles;
  const GenotypeTable& Genotypes;  // the observed table: each replicate keeps its missing pattern
  const CounterStream* counter = nullptr;  // when given, every draw from its place; else from the run's generator
};

// How the members are run: on as many threads as there are buffers in
// workers; meter, when given, advances one step per member, in file order.
// Tests lower wholeMemberBytes to cut small members.
struct BootstrapRun {
  std::vector<BootstrapWork>& workers;
  Progress* meter = nullptr;
  std::int64_t wholeMemberBytes = kWholeMemberBytes;
};

// For every individual whose phenotype is v, in file order: MCREPS times
// simulate its genotypes under the null model and rerun the HMM; its sample
// variance per locus and copy is added to the locus's sum. nullVariance[l]
// becomes that sum (in file order, copies in order) divided by (g * H)^2, g
// the group size. Prints the 0-based index of every 10th member. Each
// replicate is drawn into the thread's ReplicateGenotypes.
//
// Members, or for members larger than run.wholeMemberBytes their runs of
// kReplicateBatch replicates, run on the threads of run; each takes its draws
// from where the previous one's end (SimulationDraws), so the generator, the
// sums, the console text and the first failure in file order are those of
// one thread. With model.counter, replicate r of member n draws from its
// place (bootstrap, r, n) and random is not drawn from.
void GetGenomeMoments(const Settings& settings, RandomSource& random, int v, std::vector<double>& nullVariance,
                      const BootstrapModel& model, const BootstrapRun& run);

}  // namespace veltro

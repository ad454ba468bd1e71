// The measured costs behind the time a plan gives, per unit of work on one
// core, for each ancestry model. Measured with scripts/plan_costs.py (its
// defaults: 2,000 individuals x 5,000 loci on 5 chromosomes, MCREPS 20,
// EXTREMES 20, --stream counter, one thread, as a whole and as a shard of
// one chromosome; then four threads) on a 15-core AMD EPYC virtual machine,
// release build with the HMM kernels in AVX2 lanes, under a load average of
// 5 to 11: the median of three runs. Measure again on the machine that runs
// the jobs when it differs.
#pragma once

#include "base/settings.h"

namespace veltro::check {

// A shard simulates and analyses its own loci, but some of the work of each
// replicate and null data set stays the map's: each cost has a part per
// locus of the run or shard and a part per locus of the genome (their sum
// is a whole run's cost per locus).
struct UnitCosts {
  const char* model;    // the ancestry model, as the plan names it
  double readNs;        // per data-file entry read (an allele copy of an individual at a locus)
  double hmmNs;         // per allele copy, replicate and locus of the run: the scan, and each bootstrap replicate
  double hmmGenomeNs;   // the same per locus of the genome
  double nullNs;        // per allele copy, null data set and locus of the run: its simulation and scan
  double nullGenomeNs;  // the same per locus of the genome
};

// Threads share the machine's memory bandwidth and caches: on C cores a run
// goes about this share of C times one core's speed (0.86 to 0.94 measured
// at 4 threads; 6.4 to 6.9 times at 8 threads, before the AVX2 kernels).
inline constexpr double kThreadEfficiency = 0.8;

// veltro merge, per byte of the shards' partial files it reads (then the
// genome's statistics and the report): 1.31 s for two shards of 400 MB
// (10,000 individuals x 20,000 loci, EXTREMES 5) on the same machine under
// a load average of 35.
inline constexpr double kMergeNsPerByte = 1.6;

inline constexpr const char* kCostBasis =
    "one core of a 15-core AMD EPYC virtual machine\n  (release build, AVX2 HMM kernels; 2,000 individuals x 5,000 loci, MCREPS 20, EXTREMES 20, --stream counter)";

// The costs of the model the settings choose: phased haplotypes (PHASED),
// else unphased genotypes with the Markov phase model (MARKOVPHASE) or with
// the phase mixture.
inline const UnitCosts& CostsOf(const Settings& s) {
  static constexpr UnitCosts kPhased{"phased", 9.45, 6.65, 1.2, 11.85, 0.98};
  static constexpr UnitCosts kMarkovPhase{"unphased, Markov phase", 9.5, 8.65, 0.91, 16.38, 0.89};
  static constexpr UnitCosts kPhaseMixture{"unphased, phase mixture", 9.5, 9.1, 0.89, 19.58, 0.85};
  if (s.PHASED != 0) return kPhased;
  return s.MARKOVPHASE != 0 ? kMarkovPhase : kPhaseMixture;
}

}  // namespace veltro::check

// The measured costs behind the time a plan gives, per unit of work on one
// core, for each ancestry model. Measured with scripts/plan_costs.py (its
// defaults: 2,000 individuals x 5,000 loci on 5 chromosomes, MCREPS 20,
// EXTREMES 20, one thread, then four) on a 15-core AMD EPYC virtual machine
// under a load average of 6 to 9, release build; measure again on the machine
// that runs the jobs when it differs.
#pragma once

#include "base/settings.h"

namespace veltro::check {

struct UnitCosts {
  const char* model;   // the ancestry model, as the plan names it
  double readNs;       // per data-file entry read (an allele copy of an individual at a locus)
  double hmmNs;        // per allele copy, locus and replicate of the HMM (the scan, and each bootstrap replicate)
  double nullNs;       // per allele copy, locus and null data set (its simulation and scan)
};

// Threads share the machine's memory bandwidth and caches: on C cores a run
// goes about this share of C times one core's speed (0.81 to 0.96 measured
// at 4 threads; 6.4 to 6.9 times at 8 threads).
inline constexpr double kThreadEfficiency = 0.8;

// veltro merge, per byte of the shards' partial files it reads (then the
// genome's statistics and the report): 0.59 s for two shards of 82 MB
// (4,000 individuals x 10,000 loci, EXTREMES 50) on the same machine.
inline constexpr double kMergeNsPerByte = 3.6;

inline constexpr const char* kCostBasis =
    "one core of a 15-core AMD EPYC virtual machine\n  (release build; 2,000 individuals x 5,000 loci, MCREPS 20, EXTREMES 20)";

// The costs of the model the settings choose: phased haplotypes (PHASED),
// else unphased genotypes with the Markov phase model (MARKOVPHASE) or with
// the phase mixture.
inline const UnitCosts& CostsOf(const Settings& s) {
  static constexpr UnitCosts kPhased{"phased", 9.2, 10.1, 12.8};
  static constexpr UnitCosts kMarkovPhase{"unphased, Markov phase", 9.0, 13.4, 17.3};
  static constexpr UnitCosts kPhaseMixture{"unphased, phase mixture", 9.1, 14.7, 21.1};
  if (s.PHASED != 0) return kPhased;
  return s.MARKOVPHASE != 0 ? kMarkovPhase : kPhaseMixture;
}

}  // namespace veltro::check

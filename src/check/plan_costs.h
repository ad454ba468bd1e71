// The measured costs behind the time a plan gives, per unit of work on one
// core, for each ancestry model. Measured with scripts/plan_costs.py (its
// defaults: 2,000 individuals x 5,000 loci on 5 chromosomes, MCREPS 20,
// EXTREMES 20, --stream counter, one thread, as a whole and as a shard of
// one chromosome; then four threads) on a 15-core AMD EPYC virtual machine,
// release build: each total (whole run) under a load average of 6 to 12; its
// split between the shard's loci and the genome's from a second measurement
// (under a load of 50, whose totals were 1.3 to 1.5 times as large) once a
// shard drew only its own loci. Measure again on the machine that runs the
// jobs when it differs.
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
// goes about this share of C times one core's speed (0.84 to 0.91 measured
// at 4 threads; 6.4 to 6.9 times at 8 threads).
inline constexpr double kThreadEfficiency = 0.8;

// veltro merge, per byte of the shards' partial files it reads (then the
// genome's statistics and the report): 1.31 s for two shards of 400 MB
// (10,000 individuals x 20,000 loci, EXTREMES 5) on the same machine under
// a load average of 35.
inline constexpr double kMergeNsPerByte = 1.6;

inline constexpr const char* kCostBasis =
    "one core of a 15-core AMD EPYC virtual machine\n  (release build; 2,000 individuals x 5,000 loci, MCREPS 20, EXTREMES 20, --stream counter)";

// The costs of the model the settings choose: phased haplotypes (PHASED),
// else unphased genotypes with the Markov phase model (MARKOVPHASE) or with
// the phase mixture.
inline const UnitCosts& CostsOf(const Settings& s) {
  static constexpr UnitCosts kPhased{"phased", 10.0, 9.3, 0.8, 11.9, 0.7};
  static constexpr UnitCosts kMarkovPhase{"unphased, Markov phase", 10.2, 12.8, 0.6, 16.0, 0.9};
  static constexpr UnitCosts kPhaseMixture{"unphased, phase mixture", 10.3, 14.0, 0.4, 20.1, 0.6};
  if (s.PHASED != 0) return kPhased;
  return s.MARKOVPHASE != 0 ? kMarkovPhase : kPhaseMixture;
}

}  // namespace veltro::check

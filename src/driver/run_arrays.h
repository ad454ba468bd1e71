// Every array of a run, owned by the pipeline for the whole run, and the
// three allocation groups that size them at fixed points of the run.
#pragma once

#include <vector>

#include "config/params.h"
#include "base/arrays.h"
#include "base/genotype_table.h"
#include "input/allele_numbering.h"
#include "model/hmm.h"
#include "resampling/bootstrap.h"

namespace veltro {

struct RunArrays {
  InputData data;
  GenotypeTable Genotypes;    // the observed genotypes, read-only after the set-up
  AlleleNumbering numbering;  // each locus's codes, from the reading to the recoding
  AlleleCoding coding;
  Estimates estimates;
  std::vector<HmmWork> hmm;              // one per thread
  std::vector<BootstrapWork> bootstrap;  // one per thread
  std::vector<double> CaseAncestry, CaseNullVariance, ControlAncestry, ControlNullVariance;
  std::vector<double> ControlTest, CaseTest, CaseControlTest;
  std::vector<double> CaseExtremes, CaseControlExtremes;
};

// What the genome scan keeps of each member beyond the group sums, counted
// with the analysis arrays: its ancestry per locus for the permutation test
// (held twice while it is put in file order), its posterior per copy for the
// local-ancestry export.
struct KeptAncestry {
  bool memberAncestry = false;
  bool copyAncestry = false;
};

// Each group is first measured with the groups before it: when they cannot
// fit in the machine's memory together, the group is refused before any of
// it is zero-filled, which would only page the machine to a standstill (or
// have the process killed) before an allocation failed. A refusal or a failed allocation prints "Error in
// assigning memory (not enough space?)\n" and ends the run through Kill.

// Group 1, before the data file is read; fills PhaseMixture. Sizes the work
// of the given number of threads, and refuses a whole run (all three groups,
// with MAXALLELES not yet known taken as its least) that cannot fit.
void AllocateInputArrays(const Settings& settings, int threads, const KeptAncestry& kept, RunArrays& arrays);

// Group 2, after MAXALLELES is known. On failure, FreeAll before Kill.
void AllocateModelArrays(const Settings& settings, RunArrays& arrays);

// Group 3, after the set-up: the HMM and bootstrap work of each thread and
// the series.
void AllocateAnalysisArrays(const Settings& settings, const KeptAncestry& kept, RunArrays& arrays);

}  // namespace veltro

// Every array of a run, owned by the pipeline for the whole run, the three
// allocation groups that size them at fixed points of the run, and the
// measure of a whole run that check takes too.
#pragma once

#include <cstdint>
#include <vector>

#include "config/params.h"
#include "config/run_options.h"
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
// local-ancestry export; and what the locus regression holds over its
// members: a dosage per member and locus for the observed data and one for
// the null data set at hand, each thread's blocks of them in doubles, and
// the permuted residuals (members x permutations doubles).
struct KeptAncestry {
  bool memberAncestry = false;
  bool copyAncestry = false;
  std::int64_t regressionMembers = 0;  // 0: no regression
  int regressionPermutations = 0;
};

// True when the locus regression runs on the scan's own posteriors (no
// --local-ancestry file), which the scan then keeps per copy.
bool OwnRegressionDosages(const RunOptions& options);

// What the scan keeps for the options that read each member's ancestry.
// With --regression, reads its traits file for the count of members (the
// rows of the file; none when it cannot be read, which the run refuses
// later with its reason).
KeptAncestry WhatTheScanKeeps(const RunOptions& options);

// Each group is measured before any of it is zero-filled, beside the groups
// already allocated (counted once: under an address-space limit they are
// already mapped): when it cannot fit in the memory left, it is refused,
// rather than page the machine to a standstill (or have the process killed)
// before an allocation failed. A refusal or a failed allocation prints
// "Error in assigning memory (not enough space?)\n" and ends the run
// through Kill.

// The bytes a whole run with these settings on this many threads needs at
// most, with MAXALLELES not yet known taken as its least: its arrays, the
// reader's buffers (for settings.DATAFILE as it is on disk) and numbering,
// the bootstrap's work, what the scan keeps of each member, the threads'
// stacks (and those the C library keeps for reuse) and the report. With
// heldLoci, a shard's (GenotypeTable::KeepLoci): its genotype table at those
// loci only, and its partial file in place of the report.
std::int64_t RunBytes(const Settings& settings, int threads, const KeptAncestry& kept,
                      const std::vector<LocusSpan>& heldLoci = {});

// The bytes per locus of a shard's partial file (shard/shard_file.h): the
// group series, with controls each member's ancestry, and each null data
// set's sums.
std::int64_t PartBytesPerLocus(const Settings& settings);

// The bytes one shard of such a run (--chromosomes) of shardLoci loci needs
// at most: RunBytes at those loci (the other arrays stay the map's; its
// partial file, the members' ancestry and the null data sets' sums at its
// loci, is held while it runs and written from them).
std::int64_t ShardBytes(const Settings& settings, std::int64_t shardLoci, int threads, const KeptAncestry& kept);

// The bytes of the shards' partial files that `veltro merge` holds at once:
// it maps them whole but walks the members' rows in blocks of about this
// size over all shards, releasing each block's pages before the next.
inline constexpr std::int64_t kMergeWindowBytes = std::int64_t{64} << 20;

// The bytes `veltro merge` of such a run needs at most: one window of the
// partial files (the whole of them when smaller), the genome's series and
// the spread statistic's sums held at once with the text of a series file,
// and the report (formed on this thread: the merge logs one) with the
// stack of the thread that digests the inputs for its log. The mapping itself takes address space, not memory: it
// is made before the merge measures what it still needs.
std::int64_t MergeBytes(const Settings& settings);

// The most threads, up to threads, whose run (RunBytes, at heldLoci) fits
// in the memory this process has left now; 0 when not even one thread's does.
int ThreadsThatFit(const Settings& settings, int threads, const KeptAncestry& kept,
                   const std::vector<LocusSpan>& heldLoci = {});

// Group 1, before the data file is read, the genotype table sized for the
// loci it holds (a shard's); fills PhaseMixture. Sizes the work of as many
// of the given threads as fit (ThreadsThatFit, at those loci; the run's
// threads are arrays.hmm.size() from then on), and refuses a whole run that
// cannot fit on one.
void AllocateInputArrays(const Settings& settings, int threads, const KeptAncestry& kept, RunArrays& arrays);

// Group 2, after MAXALLELES is known: tries every array of the group and
// returns whether all were obtained; attempted becomes false when the
// memory check refused the group before any was tried. Prints nothing: the
// failure path (driver/veltro.h) releases what was obtained.
bool TryModelArrays(const Settings& settings, RunArrays& arrays, bool& attempted);

// Group 3, after the set-up: the HMM and bootstrap work of each thread and
// the series.
void AllocateAnalysisArrays(const Settings& settings, const KeptAncestry& kept, RunArrays& arrays);

}  // namespace veltro

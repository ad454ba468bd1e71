#include "run/run_arrays.h"

#include <algorithm>
#include <filesystem>
#include <limits>
#include <system_error>

#include "base/memory_limit.h"
#include "base/phase_rows.h"
#include "input/datain.h"
#include "regression/genome_regression.h"
#include "regression/traits_table.h"
#include "report/report_memory.h"

namespace veltro {
namespace {

bool Unphased(const Settings& s) { return s.PHASED == 0; }

// The arrays of each group with their element counts, in allocation order,
// handed to an action: measuring, allocating, or trying to allocate.
template <class Action>
void VisitInputArrays(const Settings& s, RunArrays& a, Action& act) {
  const std::int64_t copies = CountOf({s.LINES, s.NUMLOCI, s.NUMINDS});
  act(a.data.MapDistances, s.NUMLOCI);
  // One row shared by all individuals unless the model reads the file's own
  // rows (base/phase_rows.h).
  act(a.data.PhaseInfo, PhaseInfoCount(s));
  if (s.LINES == 2 && Unphased(s)) act(a.data.PhaseMixture, s.NUMINDS);
  act(a.data.MarkerNames, s.NUMLOCI);
  act(a.Genotypes, copies);
  if (s.NONPOLYMORPHICMARKERS > 0) {
    act(a.data.FixedAlleles, s.NONPOLYMORPHICMARKERS);
    act(a.data.NonPolymorphicNames, s.NONPOLYMORPHICMARKERS);
  }
  act(a.data.Individuals, s.NUMINDS);
}

template <class Action>
void VisitModelArrays(const Settings& s, RunArrays& a, Action& act) {
  act(a.coding.Translation, CountOf({s.NUMLOCI, s.MAXALLELES}));
  act(a.coding.NumAlleles, s.NUMLOCI);
  act(a.estimates.Q, CountOf({s.NUMINDS, s.MAXPOPS}));
  act(a.estimates.P, CountOf({s.NUMLOCI, s.MAXPOPS, AlleleSlots(s)}));
  act(a.estimates.R, s.NUMINDS);
}

template <class Action>
void VisitAnalysisArrays(const Settings& s, RunArrays& a, Action& act) {
  for (HmmWork& work : a.hmm) {
    act(work.ForwardProbs, HmmStateCount(s));
    act(work.ScaleFactors, HmmScaleCount(s));
    act(work.Posteriors, HmmPosteriorCount(s));
    act(work.Copies, HmmCopyCount(s));
  }
  for (std::vector<double>* series : {&a.CaseAncestry, &a.CaseNullVariance, &a.ControlAncestry,
                                      &a.ControlNullVariance, &a.ControlTest, &a.CaseTest, &a.CaseControlTest}) {
    act(*series, s.NUMLOCI);
  }
  act(a.CaseExtremes, s.EXTREMES);
  act(a.CaseControlExtremes, s.EXTREMES);
}

// The loci a shard's genotype table holds; 0 for a whole run's.
std::int64_t HeldLoci(const GenotypeTable& table) {
  std::int64_t loci = 0;
  for (const LocusSpan& span : table.HeldSpans()) loci += span.loci;
  return loci;
}

// The genotype table is counted packed, at two bits a copy, before it is
// read: a widening, for a locus with more codes than two bits index, is met
// only while reading, and fails there through OutOfMemory when it cannot be
// had. Once read, it is counted at its width. A shard's table holds its own loci
// only (HeldCopies of the map's copies), with the place of each locus of the
// map.
struct Measure {
  std::int64_t mapLoci = 0;
  std::int64_t bytes = 0;
  template <class T>
  void operator()(const std::vector<T>&, std::int64_t count) {
    bytes = SumOfBytes(bytes, CountOf({count, static_cast<std::int64_t>(sizeof(T))}));
  }
  void operator()(const GenotypeTable& table, std::int64_t count) {
    bytes = SumOfBytes(bytes, table.HeldBytes(count));
    if (!table.HeldSpans().empty()) {
      bytes = SumOfBytes(bytes, CountOf({mapLoci, static_cast<std::int64_t>(sizeof(std::ptrdiff_t))}));
    }
  }
};

struct AllocateEach {
  template <class T>
  void operator()(std::vector<T>& array, std::int64_t count) {
    Allocate(array, count);
  }
  void operator()(GenotypeTable& table, std::int64_t count) {
    if (!table.TryAssignMissing(count)) OutOfMemory();
  }
};

// Attempts every array; obtained turns false at the first failure.
struct TryEach {
  bool obtained = true;
  template <class T>
  void operator()(std::vector<T>& array, std::int64_t count) {
    obtained = TryAllocate(array, count) && obtained;
  }
};

enum class Group { kInput, kModel, kAnalysis };

std::int64_t KeptBytes(const Settings& s, int threads, const KeptAncestry& kept) {
  const std::int64_t floats = CountOf({s.NUMINDS, s.NUMLOCI, static_cast<std::int64_t>(sizeof(float))});
  std::int64_t bytes = 0;
  if (kept.memberAncestry) bytes = SumOfBytes(bytes, CountOf({2, floats}));
  if (kept.copyAncestry) bytes = SumOfBytes(bytes, CountOf({s.LINES, floats}));
  if (kept.regressionMembers > 0) {
    const std::int64_t members = std::min<std::int64_t>(kept.regressionMembers, s.NUMINDS);
    const std::int64_t doubles = static_cast<std::int64_t>(sizeof(double));
    bytes = SumOfBytes(bytes, CountOf({2, floats}));
    // two blocks in flight per thread (base/ordered_run.h)
    bytes = SumOfBytes(bytes, CountOf({2, threads, members, std::min<std::int64_t>(kRegressionBlock, s.NUMLOCI), doubles}));
    bytes = SumOfBytes(bytes, CountOf({members, kept.regressionPermutations, doubles}));
  }
  bytes = SumOfBytes(bytes, kept.commandBytes);
  return SumOfBytes(bytes, CountOf({std::max(threads, 1), kept.commandBytesPerThread}));
}

template <class Action>
void VisitGroup(Group group, const Settings& s, RunArrays& a, Action& act) {
  if (group == Group::kInput) VisitInputArrays(s, a, act);
  if (group == Group::kModel) VisitModelArrays(s, a, act);
  if (group == Group::kAnalysis) VisitAnalysisArrays(s, a, act);
}

// The stacks of the threads that run at once: the run's workers or, after a
// whole run on several, the report's.
std::int64_t ThreadStacks(const Settings& s, int threads, bool shard) {
  const int atOnce = threads > 1 && !shard ? std::max(threads, ReportThreads(s)) : threads;
  return CountOf({atOnce, ThreadStackBytes()});
}

// The bytes the groups from first up to and including last still need. With
// the last group come the bootstrap's work, sized while it runs (a run with
// more threads than members never fills it all), what the scan keeps of each
// member, the threads' stacks and the report, or a shard's partial file in
// its place. The whole run, measured before anything is allocated, also counts
// what the reading holds beside its arrays and the stacks of ended threads
// that the C library keeps for reuse (no more than ran at once): the later
// checks find them mapped.
std::int64_t BytesFrom(Group first, Group last, const Settings& s, const KeptAncestry& kept, RunArrays& a) {
  Measure more{s.NUMLOCI};
  for (Group group : {Group::kInput, Group::kModel, Group::kAnalysis}) {
    if (group >= first && group <= last) VisitGroup(group, s, a, more);
  }
  const int threads = static_cast<int>(a.bootstrap.size());
  const std::int64_t shardLoci = HeldLoci(a.Genotypes);
  const bool shard = shardLoci > 0;
  if (last == Group::kAnalysis) {
    more.bytes = SumOfBytes(more.bytes, BootstrapBytes(s, threads));
    more.bytes = SumOfBytes(more.bytes, ThreadStacks(s, threads, shard));
    more.bytes = SumOfBytes(more.bytes, KeptBytes(s, threads, kept));
    more.bytes = SumOfBytes(more.bytes, shard ? CountOf({shardLoci, PartBytesPerLocus(s)}) : ReportBytes(s));
  }
  if (first == Group::kInput) {
    BlockPlan plan;
    plan.threads = threads;
    std::error_code unknown;
    const auto fileBytes = static_cast<std::int64_t>(std::filesystem::file_size(s.DATAFILE, unknown));
    more.bytes = SumOfBytes(more.bytes, ReadingBytes(s, plan, unknown ? std::numeric_limits<std::int64_t>::max() : fileBytes));
    more.bytes = SumOfBytes(more.bytes, std::min(kCachedStackBytes, ThreadStacks(s, threads, shard)));
  }
  return more.bytes;
}

// Whether the groups from first up to and including last fit in memory
// beside the groups before first, which are allocated: those are counted
// only against the limits of the whole process, not again against the
// address space, which holds them already.
bool FitsFrom(Group first, Group last, const Settings& s, const KeptAncestry& kept, RunArrays& a) {
  Measure held{s.NUMLOCI};
  for (Group group : {Group::kInput, Group::kModel}) {
    if (group < first) VisitGroup(group, s, a, held);
  }
  return FitsInMemory(held.bytes, BytesFrom(first, last, s, kept, a));
}

}  // namespace

bool OwnRegressionDosages(const RunOptions& options) {
  return !options.regressionFile.empty() && options.localAncestry.empty();
}

KeptAncestry WhatTheScanKeeps(const RunOptions& options) {
  KeptAncestry kept{options.permutations > 0, options.writeLocalAncestry || OwnRegressionDosages(options)};
  if (options.regressionFile.empty()) return kept;
  TraitsTable table;
  if (ReadTraitsFile(options.regressionFile, table).empty()) {
    kept.regressionMembers = static_cast<std::int64_t>(table.labels.size());
  }
  kept.regressionPermutations = options.regressionPermutations;
  return kept;
}

std::int64_t RunBytes(const Settings& s, int threads, const KeptAncestry& kept, const std::vector<LocusSpan>& heldLoci) {
  RunArrays unallocated;
  unallocated.Genotypes.KeepLoci(s.NUMLOCI, heldLoci);
  unallocated.hmm.resize(static_cast<std::size_t>(threads));
  unallocated.bootstrap.resize(static_cast<std::size_t>(threads));
  return BytesFrom(Group::kInput, Group::kAnalysis, s, kept, unallocated);
}

std::int64_t PartBytesPerLocus(const Settings& s) {
  const bool controls = s.WHICHTEST == 2;
  const std::int64_t groups = controls ? 2 : 1;
  const std::int64_t floats = SumOfBytes(controls ? s.NUMINDS : 0, CountOf({groups, std::max(s.EXTREMES, 0)}));
  return SumOfBytes(CountOf({2, groups, static_cast<std::int64_t>(sizeof(double))}),
                    CountOf({floats, static_cast<std::int64_t>(sizeof(float))}));
}

std::int64_t ShardBytes(const Settings& s, std::int64_t shardLoci, int threads, const KeptAncestry& kept) {
  return RunBytes(s, threads, kept, {LocusSpan{0, static_cast<int>(shardLoci)}});
}

std::int64_t MergeBytes(const Settings& s) {
  const std::int64_t window = std::min(kMergeWindowBytes, CountOf({s.NUMLOCI, PartBytesPerLocus(s)}));
  // The four group series, the three tests and the spread test, the sum of
  // b and of b^2 of each group; a null data set's two sums come after the
  // spread's are freed.
  constexpr std::int64_t kGenomeDoubles = 4 + 3 + 1 + 2 * 2;
  // A value's text ("%5.5f "), up to twice as the line grows and once more
  // as the line is ended.
  constexpr std::int64_t kSeriesTextBytes = 3 * 12;
  const std::int64_t perLocus = SumOfBytes(CountOf({kGenomeDoubles, static_cast<std::int64_t>(sizeof(double))}),
                                           kSeriesTextBytes);
  // The run log's recorder digests the inputs on a thread of its own.
  const std::int64_t report = SumOfBytes(ReportBytes(s), ThreadStackBytes());
  return SumOfBytes(SumOfBytes(window, CountOf({s.NUMLOCI, perLocus})), report);
}

int ThreadsThatFit(const Settings& s, int threads, const KeptAncestry& kept, const std::vector<LocusSpan>& heldLoci) {
  const std::int64_t left = MemoryLeft(0);
  if (left == kNoLimit) return threads;
  // Each thread adds its stack and its work: the largest count that fits.
  int fits = 0;
  for (int low = 1, high = threads; low <= high;) {
    const int middle = low + (high - low) / 2;
    if (RunBytes(s, middle, kept, heldLoci) <= left) {
      fits = middle;
      low = middle + 1;
    } else {
      high = middle - 1;
    }
  }
  return fits;
}

void AllocateInputArrays(const Settings& s, int threads, const KeptAncestry& kept, RunArrays& a) {
  // The whole run is measured before the data file is read, with the fewest
  // alleles a locus can take: a run that cannot fit stops at once.
  const int fitting = ThreadsThatFit(s, threads, kept, a.Genotypes.HeldSpans());
  if (fitting == 0) OutOfMemory();
  a.hmm.resize(static_cast<std::size_t>(fitting));
  a.bootstrap.resize(static_cast<std::size_t>(fitting));
  AllocateEach allocate;
  VisitInputArrays(s, a, allocate);
  for (int& model : a.data.PhaseMixture) model = s.MARKOVPHASE == 0 ? 1 : 0;
}

bool TryModelArrays(const Settings& s, RunArrays& a, bool& attempted) {
  TryEach attempt;
  attempted = FitsFrom(Group::kModel, Group::kModel, s, KeptAncestry{}, a);
  if (!attempted) return false;
  VisitModelArrays(s, a, attempt);
  return attempt.obtained;
}

void AllocateAnalysisArrays(const Settings& s, const KeptAncestry& kept, RunArrays& a) {
  if (!FitsFrom(Group::kAnalysis, Group::kAnalysis, s, kept, a)) OutOfMemory();
  AllocateEach allocate;
  VisitAnalysisArrays(s, a, allocate);
}

}  // namespace veltro

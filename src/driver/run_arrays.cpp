#include "driver/run_arrays.h"

#include <cstdio>

#include "base/memory_limit.h"
#include "base/phase_rows.h"
#include "driver/veltro.h"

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

// The genotype table is counted at one byte a copy: a widening, for a locus
// with more codes than a byte indexes, is met only while reading, and fails
// there through OutOfMemory when it cannot be had.
struct Measure {
  std::int64_t bytes = 0;
  template <class T>
  void operator()(const std::vector<T>&, std::int64_t count) {
    bytes = SumOfBytes(bytes, CountOf({count, static_cast<std::int64_t>(sizeof(T))}));
  }
  void operator()(const GenotypeTable&, std::int64_t count) { bytes = SumOfBytes(bytes, count); }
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

enum class Group { kModel, kAnalysis };

std::int64_t KeptBytes(const Settings& s, const KeptAncestry& kept) {
  const std::int64_t floats = CountOf({s.NUMINDS, s.NUMLOCI, static_cast<std::int64_t>(sizeof(float))});
  std::int64_t bytes = 0;
  if (kept.memberAncestry) bytes = SumOfBytes(bytes, CountOf({2, floats}));
  if (kept.copyAncestry) bytes = SumOfBytes(bytes, CountOf({s.LINES, floats}));
  return bytes;
}

// Whether the arrays of the input group and of every later group up to and
// including the last one fit in memory together.
bool FitsThrough(Group last, const Settings& s, const KeptAncestry& kept, RunArrays& a) {
  Measure measure;
  VisitInputArrays(s, a, measure);
  VisitModelArrays(s, a, measure);
  if (last == Group::kAnalysis) VisitAnalysisArrays(s, a, measure);
  if (last == Group::kAnalysis) {
    // Sized while the bootstrap runs (a run with more threads than members
    // never fills them all), but counted here.
    measure.bytes = SumOfBytes(measure.bytes, BootstrapBytes(s, static_cast<int>(a.bootstrap.size())));
    measure.bytes = SumOfBytes(measure.bytes, KeptBytes(s, kept));
  }
  return FitsInMemory(measure.bytes);
}

}  // namespace

void AllocateInputArrays(const Settings& s, int threads, const KeptAncestry& kept, RunArrays& a) {
  // The whole run is measured before the data file is read, with the fewest
  // alleles a locus can take: a run that cannot fit stops at once.
  a.hmm.resize(static_cast<std::size_t>(threads));
  a.bootstrap.resize(static_cast<std::size_t>(threads));
  if (!FitsThrough(Group::kAnalysis, s, kept, a)) OutOfMemory();
  AllocateEach allocate;
  VisitInputArrays(s, a, allocate);
  for (int& model : a.data.PhaseMixture) model = s.MARKOVPHASE == 0 ? 1 : 0;
}

void AllocateModelArrays(const Settings& s, RunArrays& a) {
  TryEach attempt;
  const bool attempted = FitsThrough(Group::kModel, s, KeptAncestry{}, a);
  if (attempted) VisitModelArrays(s, a, attempt);
  else attempt.obtained = false;
  if (attempt.obtained) return;
  std::printf("Error in assigning memory (not enough space?)\n");
  // Posteriors are held per thread, one individual at a time (group 3): at
  // this point none has been obtained.
  std::vector<double> noPosteriors;
  FreeAll(s, ReleasableArrays{&a.Genotypes, &a.data.MapDistances, &a.data.MarkerNames, &a.data.Individuals,
                              &a.coding.Translation, &a.coding.NumAlleles, attempted, &a.estimates.R,
                              &a.estimates.Q, &a.estimates.P, &noPosteriors});
  Kill();
}

void AllocateAnalysisArrays(const Settings& s, const KeptAncestry& kept, RunArrays& a) {
  if (!FitsThrough(Group::kAnalysis, s, kept, a)) OutOfMemory();
  AllocateEach allocate;
  VisitAnalysisArrays(s, a, allocate);
}

}  // namespace veltro

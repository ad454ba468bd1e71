/*
 * Simulates data sets under the null model, scans each simulated individual with the HMM and
 * reduces each data set to its largest absolute statistics. The individuals of all data sets form
 * one sequence of units: a claim fixes where a unit's draws start, a worker simulates and scans
 * it, and a commit adds its terms to the shared sums. Workers never touch those sums. Commits must
 * come in ascending unit order, because a data set's first member clears the sums and its last
 * turns them into extremes.
 */
#include "resampling/extremes.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <exception>

#include "ancestry_io/local_ancestry.h"
#include "base/ordered_run.h"
#include "resampling/simulate.h"
#include "resampling/statistics.h"
#include "resampling/stream_cut.h"

namespace veltro {

namespace {

constexpr int kCases = 1;
constexpr int kControls = 0;

// Carries one individual from claim to commit. Slots are reused, so after a failed scan the terms
// and dosage may be left from an earlier unit; the commit does not read them then.
struct ExtremeSlot {
  int individual = 0;
  UnitStart start;  // where this individual's draws start
  std::vector<double> terms;
  CopyAncestry copies;         // with a regression only: this individual's, then
  std::vector<float> dosage;   // its dosage per locus
};

// The running state of the data set being committed.
struct DataSetSums {
  std::vector<float> cases, controls;
  std::vector<float> dosage;  // the regression's: loci values per member, in file order
  std::int64_t caseCount = 0, controlCount = 0;
  std::exception_ptr caseFailure, controlFailure;  // the first of each group, in file order

  // The counts stay, since the same individuals are simulated in each data set. The sums are
  // zeroed without resizing, so they must already have one element per locus.
  void Reset() {
    std::fill(cases.begin(), cases.end(), 0.0f);
    std::fill(controls.begin(), controls.end(), 0.0f);
    dosage.clear();
    caseFailure = controlFailure = nullptr;
  }
};

}  // namespace

// Indices are zero-based, and phenotypes other than 0 and 1 are left out: phenotypes 1, 0, 2, 1
// give {0, 3}, or {0, 1, 3} when WHICHTEST is 2.
std::vector<int> SimulatedIndividuals(const Settings& s, const InputData& data) {
  std::vector<int> simulated;
  for (std::size_t n = 0; n < data.Individuals.size(); ++n) {
    const int phenotype = data.Individuals[n].phenotype;
    if (phenotype == kCases || (phenotype == kControls && s.WHICHTEST == 2)) simulated.push_back(static_cast<int>(n));
  }
  return simulated;
}

namespace {

// Tests the data set whose sums are complete and keeps its extremes. A scan
// that failed ends the run here: the cases are scanned before the controls.
void FinishDataSet(const Settings& s, const NullModel& model, const DataSetSums& sums, int k,
                   std::vector<double>& CaseExtremes, std::vector<double>& CaseControlExtremes) {
  // A case's failure wins even over a control's that comes earlier in the file: if control 3 and
  // case 7 both fail, case 7's exception is thrown.
  if (sums.caseFailure) std::rethrow_exception(sums.caseFailure);
  if (sums.controlFailure) std::rethrow_exception(sums.controlFailure);
  TestNullDataSet(s, model.CaseNullVariance, model.ControlNullVariance, sums.cases, sums.caseCount, sums.controls,
                  sums.controlCount, k, CaseExtremes, CaseControlExtremes);
}

}  // namespace

void TestNullDataSet(const Settings& s, const std::vector<double>& CaseNullVariance,
                     const std::vector<double>& ControlNullVariance, const std::vector<float>& caseSums,
                     std::int64_t caseCount, const std::vector<float>& controlSums, std::int64_t controlCount, int k,
                     std::vector<double>& CaseExtremes, std::vector<double>& CaseControlExtremes) {
  const std::size_t loci = static_cast<std::size_t>(s.NUMLOCI);
  std::vector<double> caseAncestry(loci), caseTest(loci);
  GroupAncestry(s, caseSums, caseCount, caseAncestry);
  const double caseMean = GenomeMean(caseAncestry);
  GetTest1(caseTest, caseMean, caseAncestry, CaseNullVariance);
  // Written by index, so the vector must already hold more than k elements. The same goes for
  // CaseControlExtremes, but only when WHICHTEST is 2.
  CaseExtremes[static_cast<std::size_t>(k)] = FindAbsMax(caseTest, s.NUMLOCI);
  if (s.WHICHTEST != 2) return;
  std::vector<double> controlAncestry(loci), caseControlTest(loci);
  GroupAncestry(s, controlSums, controlCount, controlAncestry);
  const double controlMean = GenomeMean(controlAncestry);
  GetTest2(caseControlTest, caseMean, controlMean, caseAncestry, controlAncestry, CaseNullVariance,
           ControlNullVariance);
  CaseControlExtremes[static_cast<std::size_t>(k)] = FindAbsMax(caseControlTest, s.NUMLOCI);
}

void GetExtremes(const Settings& s, RandomSource& random, const NullModel& model, const GenotypeTable& Genotypes,
                 std::vector<HmmWork>& workers, std::vector<double>& CaseExtremes,
                 std::vector<double>& CaseControlExtremes, Progress* meter, std::vector<double>* RegressionExtremes,
                 std::vector<float>* keptSums) {
  const std::vector<int> simulated = SimulatedIndividuals(s, model.data);
  for (int n : simulated) CheckSimulationPopulation(model.data, n);
  const std::int64_t perDataSet = static_cast<std::int64_t>(simulated.size());

  DataSetSums sums;
  sums.cases.assign(static_cast<std::size_t>(s.NUMLOCI), 0.0f);
  sums.controls.assign(static_cast<std::size_t>(s.NUMLOCI), 0.0f);
  for (int n : simulated) {
    ++(model.data.Individuals[static_cast<std::size_t>(n)].phenotype == kCases ? sums.caseCount : sums.controlCount);
  }
  const std::vector<LocusSpan>& chains = model.estimates.Chains;
  // Reads the sums in place, so it must run before the next data set's first commit resets them.
  const auto keep = [&] {
    if (keptSums == nullptr) return;
    AppendChainLoci(sums.cases.data(), sums.cases.size(), chains, *keptSums);
    if (s.WHICHTEST == 2) AppendChainLoci(sums.controls.data(), sums.controls.size(), chains, *keptSums);
  };
  // With nobody to simulate, no last member would close a data set and perDataSet could not be a
  // divisor below, so the extremes are formed here from zero sums and counts.
  if (perDataSet == 0) {
    for (int k = 0; k < s.EXTREMES; ++k) {
      FinishDataSet(s, model, sums, k, CaseExtremes, CaseControlExtremes);
      keep();
    }
    return;
  }

  std::vector<ExtremeSlot> slots(4 * workers.size());
  const int threads = static_cast<int>(workers.size());
  StreamCut stream(random, model.counter, DrawPurpose::kNullDataSet, threads);
  // Indexed by place in the data set rather than by unit: the number of draws depends only on the
  // settings, the individual and the observed table, which are the same for each data set.
  CountedOnce memberDraws(simulated.size());
  // Unit i is member i % perDataSet of data set i / perDataSet: with 5 members, unit 13 is member
  // 3 of data set 2. A negative EXTREMES gives no units.
  RunInOrder(
      threads, perDataSet * std::max(s.EXTREMES, 0), slots,
      [&](std::int64_t i, ExtremeSlot& slot) {
        slot.individual = simulated[static_cast<std::size_t>(i % perDataSet)];
        slot.copies.members = 1;
        slot.copies.loci = s.NUMLOCI;
        slot.copies.copies = s.LINES;
        stream.Claim(slot.start, [&] {
          return memberDraws(static_cast<std::size_t>(i % perDataSet),
                             [&] { return SimulationDraws(s, slot.individual, Genotypes); });
        });
      },
      [&](std::int64_t i, ExtremeSlot& slot, int worker) {
        const int n = slot.individual;
        HmmWork& work = workers[static_cast<std::size_t>(worker)];
        int* const copies = ExpandCopies(s, Genotypes, n, work.Copies);
        stream.ForUnit(slot.start, [&](const auto& source) {
          SimulateData(s, source.ForSet(i / perDataSet), n, model.estimates, model.data, model.NumAlleles, copies);
        });
        MyHMM(s, n, model.data, model.estimates, copies, work);
        // The results move from the worker's buffers into the slot here, because the worker's next
        // individual overwrites work.Posteriors, possibly before this unit is committed.
        MemberAncestryTerms(s, work.Posteriors, slot.terms);
        if (model.regression == nullptr) return;
        slot.copies.values.clear();
        AppendCopyAncestry(s, work.Posteriors, slot.copies.values);
        slot.dosage.clear();
        for (int l = 0; l < s.NUMLOCI; ++l) slot.dosage.push_back(DosageOf(slot.copies, 0, l));
      },
      [&](std::int64_t i, ExtremeSlot& slot, const std::exception_ptr& failure) {
        const std::int64_t j = i % perDataSet;
        if (j == 0) sums.Reset();
        const bool isCase = model.data.Individuals[static_cast<std::size_t>(slot.individual)].phenotype == kCases;
        if (failure) {
          std::exception_ptr& first = isCase ? sums.caseFailure : sums.controlFailure;
          // Kept rather than thrown at once, so that a case later in the same data set can still
          // take precedence over a failed control.
          if (!first) first = failure;
        } else {
          // Single-precision addition depends on order, so adding in file order keeps the rounding
          // the same for any number of threads.
          AddAncestryTerms(s, slot.terms, isCase ? sums.cases : sums.controls);
          sums.dosage.insert(sums.dosage.end(), slot.dosage.begin(), slot.dosage.end());
        }
        if (meter != nullptr) meter->Step();
        if (j == perDataSet - 1) {
          const int k = static_cast<int>(i / perDataSet);
          FinishDataSet(s, model, sums, k, CaseExtremes, CaseControlExtremes);
          keep();
          // Reached only when FinishDataSet has not thrown, so sums.dosage holds NUMLOCI values
          // for each member. RegressionExtremes must not be null when a regression is set.
          if (model.regression != nullptr) {
            (*RegressionExtremes)[static_cast<std::size_t>(k)] =
                LargestAbsolute(ScanGenome(*model.regression, sums.dosage, s.NUMLOCI, 1, true).score);
          }
        }
      });
}

}  // namespace veltro

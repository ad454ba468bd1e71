/*
 * Runs members through the HMM on several workers and reduces their posteriors to one series per
 * population. ScanGroup gives a group's observed means and BootstrapGroup the null variances of
 * those means; TestPopulations combines the two, and NullExtremes calls it again for each
 * simulated data set, so the variances have to be computed first. The three member loops share one
 * shape: a first step fills a MemberSlot and, where genotypes are drawn, claims its stretch of the
 * random stream, a worker computes in its own PopulationWork, and a last step adds the result to
 * the group's sums in member order.
 */
#include "multiway_cmd/population_scan.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <exception>

#include "base/ordered_run.h"
#include "model/lanes.h"
#include "multiway/multiway_simulate.h"
#include "resampling/bootstrap.h"
#include "resampling/simulate.h"
#include "resampling/statistics.h"
#include "resampling/stream_cut.h"

namespace veltro::multiway {
namespace {

// Phenotype codes as stored in Individuals; a member with another code belongs to neither group.
constexpr int kCases = 1;
constexpr int kControls = 0;

std::size_t At(std::int64_t index) { return static_cast<std::size_t>(index); }

// Copies per locus whose posterior a bootstrap replicate keeps: LINES for
// phased data, copy 1 alone for unphased data.
int ValuesPerLocus(const MultiwayModel& m) { return m.phased ? m.lines : 1; }

// Widened before multiplying, so that K * L cannot overflow an int.
std::int64_t SeriesLength(const MultiwayModel& m) { return std::int64_t{m.populations} * m.loci; }

std::vector<int> Members(const InputData& data, int phenotype) {
  std::vector<int> members;
  for (std::size_t n = 0; n < data.Individuals.size(); ++n) {
    if (data.Individuals[n].phenotype == phenotype) members.push_back(static_cast<int>(n));
  }
  return members;
}

// Member n's HMM on the genotypes in work.copies (expanded or drawn there).
// As in the analysis, a member of a given population (USEPOPINFO with its
// popflag) is not analysed: its posteriors are all 0, and it adds 0.
void Analyse(const PopulationModel& pm, int n, PopulationWork& work) {
  // Done before the popflag test, because the callers read Posteriors for a skipped member too.
  if (work.hmm.Posteriors.empty()) AllocateMultiwayWork(pm.model, work.hmm);
  if (pm.settings.USEPOPINFO != 0 && pm.data.Individuals[At(n)].popflag != 0) {
    // The buffer still holds the worker's previous member, so it has to be cleared and not merely
    // left alone.
    std::fill(work.hmm.Posteriors.begin(), work.hmm.Posteriors.end(), 0.0);
    return;
  }
  MultiwayHmm(pm.model, n, work.copies.data(), work.hmm);
}

// The member's terms at (k * L + l) * TermsPerLocus + t.
void MemberTerms(const MultiwayModel& m, const MultiwayWork& work, std::vector<double>& terms) {
  // With K = 3, L = 100 and two phased copies, copy 1 of population 1 at locus 5 lands at (1 * 100
  // + 5) * 2 + 1 = 211.
  const int perLocus = TermsPerLocus(m);
  terms.resize(At(SeriesLength(m) * perLocus));
  const std::int64_t K = m.populations, L = m.loci;
  for (std::int64_t k = 0; k < K; ++k) {
    for (std::int64_t l = 0; l < L; ++l) {
      double* at = terms.data() + (k * L + l) * perLocus;
      for (std::int64_t t = 0; t < perLocus; ++t) {
        // Phased: copy t's posterior of k; unphased: the pair (t, k), stored transposed.
        at[t] = m.phased ? work.Posteriors[At((t * L + l) * K + k)] : work.Posteriors[At((k * L + l) * K + t)];
      }
    }
  }
}

// Adds the terms one at a time to the running single-precision sum. Summing a member's terms first
// and adding the total would round differently and change the last bits of the means.
void AddTerms(const MultiwayModel& m, const std::vector<double>& terms, std::vector<float>& sums) {
  const int perLocus = TermsPerLocus(m);
  for (std::int64_t i = 0; i < SeriesLength(m); ++i) {
    float& sum = sums[At(i)];
    for (int t = 0; t < perLocus; ++t) sum = AddSingle(sum, terms[At(i * perLocus + t)]);
  }
}

void GroupMeans(const MultiwayModel& m, const std::vector<float>& sums, std::int64_t members,
                PopulationSeries& ancestry) {
  // Phased terms are one per copy, so 50 members with 2 copies divide by 100; the K unphased terms
  // of a member add up to a single posterior, so they count once. An empty group divides 0 by 0
  // and yields NaN throughout.
  const float divisor = static_cast<float>(m.phased ? members * m.lines : members);
  ancestry.resize(At(SeriesLength(m)));
  for (std::int64_t i = 0; i < SeriesLength(m); ++i) ancestry[At(i)] = static_cast<double>(sums[At(i)] / divisor);
}

// Population k's stretch of a series.
std::vector<double> Slice(const PopulationSeries& series, int k, int loci) {
  const auto begin = series.begin() + static_cast<std::ptrdiff_t>(std::int64_t{k} * loci);
  return std::vector<double>(begin, begin + loci);
}

// What one member carries from the step that hands it out, through the worker, to the step that
// adds it up. Slots are reused for later members, so the vectors keep their capacity.
struct MemberSlot {
  int member = 0;
  RandomSource random;
  std::vector<double> terms;      // ScanGroup, NullExtremes
  std::vector<double> variances;  // BootstrapGroup: (k * L + l) * H + h
};

}  // namespace

int TermsPerLocus(const MultiwayModel& m) { return m.phased ? m.lines : m.populations; }

void ScanGroup(const PopulationModel& pm, int phenotype, std::vector<PopulationWork>& workers,
               PopulationSeries& ancestry) {
  const std::vector<int> members = Members(pm.data, phenotype);
  // Shared by all members but touched only in the last step below, not by the workers.
  std::vector<float> sums(At(SeriesLength(pm.model)), 0.0f);
  std::vector<MemberSlot> slots(4 * workers.size());
  RunInOrder(
      static_cast<int>(workers.size()), static_cast<std::int64_t>(members.size()), slots,
      [&](std::int64_t i, MemberSlot& slot) { slot.member = members[At(i)]; },
      [&](std::int64_t, MemberSlot& slot, int worker) {
        PopulationWork& work = workers[At(worker)];
        ExpandCopies(pm.settings, pm.Genotypes, slot.member, work.copies);
        Analyse(pm, slot.member, work);
        MemberTerms(pm.model, work.hmm, slot.terms);
      },
      [&](std::int64_t, MemberSlot& slot, const std::exception_ptr& failure) {
        // Rethrown before the terms are added, since a failed member's slot may hold the terms of
        // an earlier one.
        if (failure) std::rethrow_exception(failure);
        AddTerms(pm.model, slot.terms, sums);
      });
  GroupMeans(pm.model, sums, static_cast<std::int64_t>(members.size()), ancestry);
}

// Estimates the variance of the group mean from each member's own spread over replicates. Members
// are the unit of work: one worker makes all replicates of a member, and only the variances, not
// the replicates, leave it.
void BootstrapGroup(const PopulationModel& pm, RandomSource& random, int phenotype,
                    std::vector<PopulationWork>& workers, PopulationSeries& nullVariance) {
  const MultiwayModel& m = pm.model;
  const std::vector<int> members = Members(pm.data, phenotype);
  const int H = ValuesPerLocus(m);
  const int replicates = std::max(pm.settings.MCREPS, 0);
  const std::int64_t row = SeriesLength(m) * H;  // values of one replicate
  const int threads = static_cast<int>(workers.size());
  std::vector<double> sums(At(SeriesLength(m)), 0.0);
  std::vector<MemberSlot> slots(4 * workers.size());
  StreamCut stream(random, nullptr, DrawPurpose::kBootstrap, threads);
  RunInOrder(
      threads, static_cast<std::int64_t>(members.size()), slots,
      [&](std::int64_t i, MemberSlot& slot) {
        slot.member = members[At(i)];
        // The amount claimed has to equal what the replicates below consume, or the next member
        // would start at the wrong place in the stream. The count depends on the member's missing
        // genotypes and so differs between members.
        stream.Claim(slot.random, [&] { return replicates * SimulationDraws(pm.settings, slot.member, pm.Genotypes); });
      },
      [&](std::int64_t, MemberSlot& slot, int worker) {
        PopulationWork& work = workers[At(worker)];
        RandomSource& draws = stream.SequentialUnit(slot.random);
        // One row per replicate, one column per population, locus and kept copy: K = 2, L = 100, H
        // = 2 and 50 replicates take 400 * 50 = 20000 values.
        work.values.resize(At(row * replicates));
        // Expanded once for all replicates: each draw overwrites the one before, and the missing
        // codes in the buffer mark what stays missing.
        ExpandCopies(pm.settings, pm.Genotypes, slot.member, work.copies);
        for (int r = 0; r < replicates; ++r) {
          SimulateMultiway(m, draws, slot.member, pm.NumAlleles.data(), work.copies.data());
          Analyse(pm, slot.member, work);
          double* values = work.values.data() + r * row;
          for (int k = 0; k < m.populations; ++k) {
            for (int l = 0; l < m.loci; ++l) {
              for (int h = 0; h < H; ++h) {
                // Unphased data has one value per locus, stored at h = 0 but read from copy 1.
                values[(std::int64_t{k} * m.loci + l) * H + h] = CopyAncestry(m, work.hmm, m.phased ? h : 1, l, k);
              }
            }
          }
        }
        slot.variances.resize(At(row));
        // Variances are taken down the columns, across replicates, so each population, locus and
        // copy gets its own.
        ReplicateMomentsByColumn(work.values.data(), row, replicates, row, nullptr, slot.variances.data());
      },
      [&](std::int64_t, MemberSlot& slot, const std::exception_ptr& failure) {
        if (failure) std::rethrow_exception(failure);
        for (std::int64_t i = 0; i < SeriesLength(m); ++i) {
          for (int h = 0; h < H; ++h) sums[At(i)] += slot.variances[At(i * H + h)];
        }
      });
  // The variance of a mean of n independent values is the sum of their variances over n squared:
  // 50 phased members with two copies give 100 squared, 10000. An empty group gives 0 / 0, NaN.
  const double divisor = std::pow(static_cast<double>(members.size()) * H, 2.0);
  nullVariance.resize(At(SeriesLength(m)));
  for (std::int64_t i = 0; i < SeriesLength(m); ++i) nullVariance[At(i)] = sums[At(i)] / divisor;
}

void TestPopulations(const Settings& s, int populations, const PopulationSeries& caseAncestry,
                     const PopulationSeries& controlAncestry, const PopulationSeries& caseNullVariance,
                     const PopulationSeries& controlNullVariance, bool both, PopulationTests& tests) {
  const int L = s.NUMLOCI;
  // The series are appended below, population after population, which yields the k * L + l layout
  // only from an empty start.
  tests = PopulationTests{};
  for (int k = 0; k < populations; ++k) {
    const std::vector<double> cases = Slice(caseAncestry, k, L), caseVariance = Slice(caseNullVariance, k, L);
    std::vector<double> test(At(L));
    // Each population is centred on its own genome mean, taken from the ancestry passed in, so a
    // null data set gets its own centre.
    const double caseCentre = GenomeMean(cases);
    GetTest1(test, caseCentre, cases, caseVariance);
    tests.cases.insert(tests.cases.end(), test.begin(), test.end());
    if (!both) continue;
    const std::vector<double> controls = Slice(controlAncestry, k, L);
    const std::vector<double> controlVariance = Slice(controlNullVariance, k, L);
    const double controlCentre = GenomeMean(controls);
    GetTest1(test, controlCentre, controls, controlVariance);
    tests.controls.insert(tests.controls.end(), test.begin(), test.end());
    GetTest2(test, caseCentre, controlCentre, cases, controls, caseVariance, controlVariance);
    tests.caseControl.insert(tests.caseControl.end(), test.begin(), test.end());
  }
}

// Simulates whole cohorts and keeps only the largest statistic per population. Members of all data
// sets form one long run of work items, so workers need not wait at the end of a data set; the
// sums are cleared and tested at its borders.
void NullExtremes(const PopulationModel& pm, RandomSource& random, const PopulationSeries& caseNullVariance,
                  const PopulationSeries& controlNullVariance, std::vector<PopulationWork>& workers,
                  PopulationExtremes& extremes) {
  const MultiwayModel& m = pm.model;
  const Settings& s = pm.settings;
  const bool both = s.WHICHTEST == 2;
  std::vector<int> simulated;
  std::int64_t caseCount = 0, controlCount = 0;
  for (std::size_t n = 0; n < pm.data.Individuals.size(); ++n) {
    const int phenotype = pm.data.Individuals[n].phenotype;
    // Skipped members take no draws, so without WHICHTEST 2 the controls do not move the random
    // stream.
    if (phenotype != kCases && !(phenotype == kControls && both)) continue;
    simulated.push_back(static_cast<int>(n));
    ++(phenotype == kCases ? caseCount : controlCount);
  }
  const int sets = std::max(s.EXTREMES, 0);
  // One row of K values per data set: with K = 3, population 1 of data set 2 is at 2 * 3 + 1 = 7.
  extremes.cases.assign(At(std::int64_t{sets} * m.populations), 0.0);
  extremes.caseControl.assign(both ? extremes.cases.size() : 0, 0.0);
  std::vector<float> caseSums(At(SeriesLength(m))), controlSums(caseSums.size());
  // Turns the finished sums of data set d into its extremes. It reads the shared sums, so it may
  // run only after the last member of d is added and before the first of d + 1 clears them.
  const auto finish = [&](int d) {
    PopulationSeries caseAncestry, controlAncestry;
    GroupMeans(m, caseSums, caseCount, caseAncestry);
    if (both) GroupMeans(m, controlSums, controlCount, controlAncestry);
    PopulationTests tests;
    TestPopulations(s, m.populations, caseAncestry, controlAncestry, caseNullVariance, controlNullVariance, both,
                    tests);
    for (int k = 0; k < m.populations; ++k) {
      const std::size_t at = At(std::int64_t{d} * m.populations + k);
      extremes.cases[at] = FindAbsMax(Slice(tests.cases, k, m.loci), m.loci);
      if (both) extremes.caseControl[at] = FindAbsMax(Slice(tests.caseControl, k, m.loci), m.loci);
    }
  };
  const std::int64_t perSet = static_cast<std::int64_t>(simulated.size());
  // Without members no last item would ever call finish, so every data set is closed here, on
  // means of 0 / 0.
  if (perSet == 0) {
    for (int d = 0; d < sets; ++d) finish(d);
    return;
  }
  const int threads = static_cast<int>(workers.size());
  std::vector<MemberSlot> slots(4 * workers.size());
  StreamCut stream(random, nullptr, DrawPurpose::kNullDataSet, threads);
  RunInOrder(
      threads, perSet * sets, slots,
      [&](std::int64_t i, MemberSlot& slot) {
        // Item i is member i % perSet of data set i / perSet: with 120 members, item 250 is member
        // 10 of data set 2.
        slot.member = simulated[At(i % perSet)];
        stream.Claim(slot.random, [&] { return SimulationDraws(s, slot.member, pm.Genotypes); });
      },
      [&](std::int64_t, MemberSlot& slot, int worker) {
        PopulationWork& work = workers[At(worker)];
        // Expanded afresh for every item, as the worker's buffer may hold another member with
        // other missing genotypes.
        ExpandCopies(s, pm.Genotypes, slot.member, work.copies);
        SimulateMultiway(m, stream.SequentialUnit(slot.random), slot.member, pm.NumAlleles.data(), work.copies.data());
        Analyse(pm, slot.member, work);
        MemberTerms(m, work.hmm, slot.terms);
      },
      [&](std::int64_t i, MemberSlot& slot, const std::exception_ptr& failure) {
        // Clearing at the first member relies on this step running in item order; otherwise the
        // sums of two data sets would mix.
        if (i % perSet == 0) {
          std::fill(caseSums.begin(), caseSums.end(), 0.0f);
          std::fill(controlSums.begin(), controlSums.end(), 0.0f);
        }
        if (failure) std::rethrow_exception(failure);
        const bool isCase = pm.data.Individuals[At(slot.member)].phenotype == kCases;
        AddTerms(m, slot.terms, isCase ? caseSums : controlSums);
        // The last member closes the data set, with 120 members at items 119, 239 and so on.
        if (i % perSet == perSet - 1) finish(static_cast<int>(i / perSet));
      });
}

}  // namespace veltro::multiway

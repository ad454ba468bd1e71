#include "resampling/bootstrap.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <exception>

#include "base/ordered_run.h"
#include "resampling/simulate.h"
#include "resampling/stream_cut.h"

namespace veltro {

void ReplicateMomentsByColumn(const double* table, std::int64_t rowStride, int replicates, std::int64_t columns,
                              double* means, double* variances) {
  // A block of columns is summed row by row, so a table with one row per
  // replicate is read along its rows; each column keeps its replicate order.
  constexpr std::int64_t kBlock = 256;
  const double count = replicates;
  for (std::int64_t start = 0; start < columns; start += kBlock) {
    const std::int64_t width = std::min(kBlock, columns - start);
    double sum[kBlock] = {};
    double mean[kBlock];
    double s1[kBlock] = {};
    double s2[kBlock] = {};
    for (int r = 0; r < replicates; ++r) {
      const double* const row = table + r * rowStride + start;
      for (std::int64_t c = 0; c < width; ++c) sum[c] += row[c];
    }
    for (std::int64_t c = 0; c < width; ++c) mean[c] = sum[c] / count;
    // S1 is zero up to rounding; subtracting S1^2 / B removes that rounding.
    for (int r = 0; r < replicates; ++r) {
      const double* const row = table + r * rowStride + start;
      for (std::int64_t c = 0; c < width; ++c) {
        const double deviation = row[c] - mean[c];
        s1[c] += deviation;
        s2[c] += std::pow(deviation, 2.0);
      }
    }
    for (std::int64_t c = 0; c < width; ++c) {
      if (means != nullptr) means[start + c] = mean[c];
      variances[start + c] = (s2[c] - std::pow(s1[c], 2.0) / count) / (count - 1.0);
    }
  }
}

void ReplicateMoments(const double* values, int replicates, double& mean, double& variance) {
  ReplicateMomentsByColumn(values, 1, replicates, 1, &mean, &variance);
}

namespace {

constexpr std::int64_t kDoubleBytes = sizeof(double);
constexpr std::int64_t kIntBytes = sizeof(int);

// How a group's members become units of the ordered run. Every member has
// the same number of replicate values, so one plan serves the whole group.
struct UnitPlan {
  bool cut = false;                 // units of kReplicateBatch replicates, values in member states
  std::int64_t unitsPerMember = 1;
  std::int64_t unitReplicates = 0;  // the last unit of a member may hold fewer
  int window = 1;                   // units between claim and commit (slots)
  int states = 0;                   // member states a cut run can have in flight
};

UnitPlan PlanUnits(const Settings& s, int threads, std::int64_t wholeMemberBytes) {
  UnitPlan plan;
  const std::int64_t replicates = std::max(s.MCREPS, 0);
  const std::int64_t bytes = CountOf({ValuesPerLocus(s), s.NUMLOCI, replicates, kDoubleBytes});
  // A member of a single batch gains nothing from being cut: whole, it needs
  // no member state beside the thread's buffer.
  plan.cut = bytes > wholeMemberBytes && replicates > kReplicateBatch;
  plan.unitReplicates = plan.cut ? kReplicateBatch : replicates;
  plan.unitsPerMember = plan.cut ? (replicates + kReplicateBatch - 1) / kReplicateBatch : 1;
  if (!plan.cut) {
    plan.window = 4 * std::max(threads, 1);
    return plan;
  }
  // The member states are the memory of a cut run, so its window is shorter.
  // Unit i is claimed only once unit i - window is committed: with
  // ceil((window - 1) / units) + 1 states taken in turn, the member that last
  // used a state is committed in full before the next one claims it.
  plan.window = threads <= 1 ? 1 : 2 * threads;
  plan.states = static_cast<int>((plan.window - 1 + plan.unitsPerMember - 1) / plan.unitsPerMember + 1);
  return plan;
}

// The replicate values of a cut member, filled by its units on any thread;
// the unit that finishes last computes the moments.
struct MemberState {
  std::vector<double> values;     // r * (NUMLOCI * H) + l * H + h: threads write rows apart
  std::vector<double> variances;  // l * H + h
  std::int64_t draws = 0;         // rnd() calls per replicate
  std::atomic<std::int64_t> unitsLeft{0};
};

struct BootstrapSlot {
  int member = 0;                 // the individual
  std::int64_t position = 0;      // its place in the group
  std::int64_t first = 0;         // the unit's replicates: first .. first + count - 1
  std::int64_t count = 0;
  RandomSource random;            // where the unit's draws start (several threads)
  std::vector<double> variances;  // l * H + h, a whole member's
};

std::int64_t ValuesPerReplicate(const Settings& s) { return CountOf({ValuesPerLocus(s), s.NUMLOCI}); }

std::int64_t HmmDoubles(const Settings& s) {
  return SumOfBytes(SumOfBytes(HmmStateCount(s), HmmScaleCount(s)), HmmPosteriorCount(s));
}

// Sizes a thread's buffers on its first unit; a no-op afterwards. Only whole
// members keep their values in the thread's buffer.
void SizeBootstrapWork(const Settings& s, const UnitPlan& plan, BootstrapWork& work) {
  if (!plan.cut) {
    work.ReplicateValues.resize(static_cast<std::size_t>(CountOf({ValuesPerReplicate(s), plan.unitReplicates})));
  }
  work.ReplicateGenotypes.resize(static_cast<std::size_t>(CountOf({kReplicateBatch, s.LINES, s.NUMLOCI})));
  work.ReplicateHmm.resize(kReplicateBatch);
  for (HmmWork& replicate : work.ReplicateHmm) {
    replicate.ForwardProbs.resize(static_cast<std::size_t>(HmmStateCount(s)));
    replicate.ScaleFactors.resize(static_cast<std::size_t>(HmmScaleCount(s)));
    replicate.Posteriors.resize(static_cast<std::size_t>(HmmPosteriorCount(s)));
  }
}

// Replicates first .. first + count - 1 of member n, replicate r drawn from
// source.ForSet(r) in replicate order, into their rows of table. They are
// simulated a batch at a time and the batch analysed side by side. Each
// replicate set starts as the member's observed copies, whose missing
// pattern every draw keeps.
template <class Sets>
void SimulateReplicates(const Settings& s, const Sets& source, int n, const BootstrapModel& model,
                        BootstrapWork& work, std::int64_t first, std::int64_t count, double* table) {
  const int copies = ValuesPerLocus(s);
  const std::int64_t row = ValuesPerReplicate(s);
  const std::ptrdiff_t setSize = static_cast<std::ptrdiff_t>(CountOf({s.LINES, s.NUMLOCI}));
  int* const batchCopies = ExpandCopies(s, model.Genotypes, n, work.ReplicateGenotypes);
  const int sets = static_cast<int>(std::min<std::int64_t>(kReplicateBatch, count));
  for (int set = 1; set < sets; ++set) {
    std::copy(batchCopies, batchCopies + setSize, batchCopies + set * setSize);
  }
  std::vector<const int*> batchSets;
  for (std::int64_t at = first; at < first + count; at += kReplicateBatch) {
    const int batch = static_cast<int>(std::min<std::int64_t>(kReplicateBatch, first + count - at));
    batchSets.clear();
    for (int set = 0; set < batch; ++set) {
      int* const copy = batchCopies + set * setSize;
      SimulateData(s, source.ForSet(at + set), n, model.estimates, model.data, model.NumAlleles, copy);
      batchSets.push_back(copy);
    }
    MyHMMSets(s, n, model.data, model.estimates, batchSets, work.ReplicateHmm);
    for (int set = 0; set < batch; ++set) {
      const std::vector<double>& posteriors = work.ReplicateHmm[static_cast<std::size_t>(set)].Posteriors;
      double* const values = table + (at + set) * row;
      for (int l = 0; l < s.NUMLOCI; ++l) {
        for (int h = 0; h < copies; ++h) values[std::int64_t{l} * copies + h] = AncestryFromFirstPopulation(s, posteriors, h, l);
      }
    }
  }
}

// The variance per locus and copy of a table of MCREPS replicate rows.
void MemberMoments(const Settings& s, const double* table, std::vector<double>& variances) {
  const std::int64_t row = ValuesPerReplicate(s);
  variances.resize(static_cast<std::size_t>(row));
  ReplicateMomentsByColumn(table, row, s.MCREPS, row, nullptr, variances.data());
}

// Member states for every member a cut run can have in flight, and no more
// than the group has.
std::vector<MemberState> MemberStates(const Settings& s, const UnitPlan& plan, std::int64_t members) {
  std::vector<MemberState> pool(static_cast<std::size_t>(std::min<std::int64_t>(plan.states, members)));
  for (MemberState& state : pool) {
    Allocate(state.values, CountOf({ValuesPerReplicate(s), std::max(s.MCREPS, 0)}));
    Allocate(state.variances, ValuesPerReplicate(s));
  }
  return pool;
}

}  // namespace

int ValuesPerLocus(const Settings& settings) { return settings.PHASED != 0 ? settings.LINES : 1; }

std::int64_t BootstrapBytes(const Settings& settings, int threads) {
  const UnitPlan plan = PlanUnits(settings, threads, kWholeMemberBytes);
  const std::int64_t row = ValuesPerReplicate(settings);
  const std::int64_t replicates = std::max(settings.MCREPS, 0);
  // Per thread: its values of a whole member, and a batch of replicates.
  const std::int64_t threadDoubles =
      SumOfBytes(plan.cut ? 0 : CountOf({row, replicates}), CountOf({kReplicateBatch, HmmDoubles(settings)}));
  const std::int64_t threadBytes = SumOfBytes(CountOf({threadDoubles, kDoubleBytes}),
                                              CountOf({kReplicateBatch, settings.LINES, settings.NUMLOCI, kIntBytes}));
  // Beside them: the member states of a cut run, or each slot's variances of
  // a whole member; and the per-locus sums.
  const std::int64_t states = std::min<std::int64_t>(plan.states, settings.NUMINDS);
  const std::int64_t groupDoubles =
      SumOfBytes(plan.cut ? CountOf({states, row, replicates + 1}) : CountOf({plan.window, row}), settings.NUMLOCI);
  return SumOfBytes(CountOf({std::max(threads, 1), threadBytes}), CountOf({groupDoubles, kDoubleBytes}));
}

void GetGenomeMoments(const Settings& s, RandomSource& random, int v, std::vector<double>& nullVariance,
                      const BootstrapModel& model, const BootstrapRun& run) {
  const std::vector<int> members = GroupMembers(model.data, v);
  const int copies = ValuesPerLocus(s);
  const std::int64_t replicates = std::max(s.MCREPS, 0);
  const int threads = static_cast<int>(run.workers.size());
  const UnitPlan plan = PlanUnits(s, threads, run.wholeMemberBytes);
  const std::int64_t units = plan.unitsPerMember;
  std::vector<MemberState> pool = MemberStates(s, plan, static_cast<std::int64_t>(members.size()));
  const auto stateOf = [&pool](const BootstrapSlot& slot) -> MemberState& {
    return pool[static_cast<std::size_t>(slot.position % static_cast<std::int64_t>(pool.size()))];
  };
  std::vector<double> sums(static_cast<std::size_t>(s.NUMLOCI), 0.0);
  std::vector<BootstrapSlot> slots(static_cast<std::size_t>(plan.window));
  int progress = 0;
  StreamCut stream(random, model.counter, DrawPurpose::kBootstrap, threads);
  RunInOrder(
      threads, CountOf({static_cast<std::int64_t>(members.size()), units}), slots,
      [&](std::int64_t i, BootstrapSlot& slot) {
        slot.position = i / units;
        slot.member = members[static_cast<std::size_t>(slot.position)];
        slot.first = (i % units) * plan.unitReplicates;
        slot.count = std::min(plan.unitReplicates, replicates - slot.first);
        if (plan.cut && slot.first == 0) stateOf(slot).unitsLeft.store(units, std::memory_order_relaxed);
        stream.Claim(slot.random, [&] {
          if (!plan.cut) return slot.count * SimulationDraws(s, slot.member, model.Genotypes);
          MemberState& state = stateOf(slot);
          if (slot.first == 0) state.draws = SimulationDraws(s, slot.member, model.Genotypes);
          return slot.count * state.draws;
        });
      },
      [&](std::int64_t, BootstrapSlot& slot, int worker) {
        BootstrapWork& work = run.workers[static_cast<std::size_t>(worker)];
        SizeBootstrapWork(s, plan, work);
        double* const table = plan.cut ? stateOf(slot).values.data() : work.ReplicateValues.data();
        stream.ForUnit(slot.random, [&](const auto& source) {
          SimulateReplicates(s, source, slot.member, model, work, slot.first, slot.count, table);
        });
        if (!plan.cut) {
          MemberMoments(s, work.ReplicateValues.data(), slot.variances);
          return;
        }
        MemberState& state = stateOf(slot);
        // The last unit to finish sees every other unit's rows.
        if (state.unitsLeft.fetch_sub(1, std::memory_order_acq_rel) == 1) {
          MemberMoments(s, state.values.data(), state.variances);
        }
      },
      [&](std::int64_t i, BootstrapSlot& slot, const std::exception_ptr& failure) {
        // A member is announced once: at its last unit, or at the first unit
        // that failed, which ends the run.
        if (!failure && i % units != units - 1) return;
        if (++progress == 10) {
          std::printf("%d ", slot.member);
          std::fflush(stdout);
          progress = 0;
        }
        if (failure) std::rethrow_exception(failure);
        if (run.meter != nullptr) run.meter->Step();
        const std::vector<double>& variances = plan.cut ? stateOf(slot).variances : slot.variances;
        for (int l = 0; l < s.NUMLOCI; ++l) {
          double& sum = sums[static_cast<std::size_t>(l)];
          for (int h = 0; h < copies; ++h) sum += variances[static_cast<std::size_t>(std::int64_t{l} * copies + h)];
        }
      });

  const double divisor = std::pow(static_cast<double>(members.size()) * copies, 2.0);
  for (int l = 0; l < s.NUMLOCI; ++l)
    nullVariance[static_cast<std::size_t>(l)] = sums[static_cast<std::size_t>(l)] / divisor;
}

}  // namespace veltro

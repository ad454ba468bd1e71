/*
 * Estimates the memory and time of a run, and of its shards and merge when a split is asked for.
 * PlanRun settles the planned sizes first, scaling members and chromosomes where the request
 * differs from the settings, then costs the whole run and each chromosome group. Memory comes from
 * the run's own byte counts, which read Settings, while time comes from the RunPlan, so the two
 * must describe the same sizes.
 */
#include "check/run_plan.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "base/arrays.h"

namespace veltro::check {
namespace {

// One core's speed on cores cores.
double Speed(int cores) { return cores > 1 ? cores * kThreadEfficiency : 1.0; }

// The time of a run, or a shard, that reads the whole data file and runs the
// HMM work of loci loci.
double Seconds(const Settings& s, const RunPlan& plan, std::int64_t loci) {
  // Reading covers every individual and the whole genome, even for a shard, while the HMM work
  // covers the members alone. With the phased costs, 4,000 copies, all of them members, 5,000 loci
  // and 20 replicates and null data sets take about 0.19 + 3.30 + 5.13 = 8.6 s on one core, and on
  // 4 cores that is divided by 3.2.
  const UnitCosts& c = *plan.costs;
  const double copies = static_cast<double>(plan.members) * s.LINES;
  const double genome = static_cast<double>(plan.loci);
  const double own = static_cast<double>(loci);
  const double entries = static_cast<double>(plan.individuals) * s.LINES * genome;
  // The scan counts as one pass beside the replicates, hence the 1.0.
  const double hmm = copies * (1.0 + plan.replicates) * (own * c.hmmNs + genome * c.hmmGenomeNs);
  const double null = copies * plan.nullDataSets * (own * c.nullNs + genome * c.nullGenomeNs);
  return (entries * c.readNs + hmm + null) * 1e-9 / Speed(plan.cores);
}

Need WholeRun(const Settings& s, const RunPlan& plan, const KeptAncestry& kept) {
  return {RunBytes(s, plan.cores, kept), Seconds(s, plan, plan.loci)};
}

// Only loci shrinks for a shard. The settings and the plan still carry the genome's size, which
// the per-genome costs need.
Need Shard(const Settings& s, const RunPlan& plan, std::int64_t loci, const KeptAncestry& kept) {
  return {ShardBytes(s, loci, plan.cores, kept), Seconds(s, plan, loci)};
}

}  // namespace

// For example, chromosomes of 50, 30 and 20 loci scaled to 10 get one each, leaving 7 to share as
// 3.5, 2.1 and 1.4. The whole parts give 3, 2 and 1, the last locus goes to the largest remainder,
// and the result is 5, 3 and 2.
std::vector<Chromosome> ScaleLoci(const std::vector<Chromosome>& chromosomes, std::int64_t loci) {
  const std::size_t count = chromosomes.size();
  std::int64_t total = 0;
  for (const Chromosome& c : chromosomes) total += c.loci.loci;
  // One locus each, then the rest by shares of the remaining loci.
  const std::int64_t rest = loci - static_cast<std::int64_t>(count);
  std::vector<std::int64_t> scaled(count, 1);
  std::vector<std::pair<double, std::size_t>> remainders;
  std::int64_t given = 0;
  for (std::size_t c = 0; c < count; ++c) {
    const double share = static_cast<double>(rest) * chromosomes[c].loci.loci / static_cast<double>(total);
    const auto whole = static_cast<std::int64_t>(share);
    scaled[c] += whole;
    given += whole;
    remainders.emplace_back(share - static_cast<double>(whole), c);
  }
  // The sort must be stable, because that is what settles equal remainders in map order.
  std::stable_sort(remainders.begin(), remainders.end(),
                   [](const auto& a, const auto& b) { return a.first > b.first; });
  for (std::size_t i = 0; given < rest; ++i, ++given) ++scaled[remainders[i].second];
  std::vector<Chromosome> planned;
  int first = 0;
  for (std::size_t c = 0; c < count; ++c) {
    planned.push_back({chromosomes[c].name, LocusSpan{first, static_cast<int>(scaled[c])}});
    first += static_cast<int>(scaled[c]);
  }
  return planned;
}

std::vector<std::vector<Chromosome>> GroupChromosomes(const std::vector<Chromosome>& chromosomes, int groups) {
  const std::size_t count = chromosomes.size();
  // With these running sums, the loci of chromosomes j to k - 1 are before[k] - before[j], without
  // adding them up again for each cut.
  std::vector<std::int64_t> before(count + 1, 0);  // loci of the chromosomes before each
  for (std::size_t c = 0; c < count; ++c) before[c + 1] = before[c] + chromosomes[c].loci.loci;
  constexpr std::int64_t kNone = std::numeric_limits<std::int64_t>::max();
  // largest[g][k]: the least largest group when the first k chromosomes form
  // g groups; start[g][k]: where the last of them starts, the earliest such.
  const auto g0 = static_cast<std::size_t>(groups);
  std::vector<std::vector<std::int64_t>> largest(g0 + 1, std::vector<std::int64_t>(count + 1, kNone));
  std::vector<std::vector<std::size_t>> start(g0 + 1, std::vector<std::size_t>(count + 1, 0));
  largest[0][0] = 0;
  for (std::size_t g = 1; g <= g0; ++g) {
    // Starting k at g, and j at g - 1, leaves at least one chromosome for each group. Loci of 5,
    // 3, 2 and 4 in two groups can be cut as 5|9, 8|6 or 10|4, and 8|6 wins.
    for (std::size_t k = g; k <= count; ++k) {
      for (std::size_t j = g - 1; j < k; ++j) {
        if (largest[g - 1][j] == kNone) continue;
        const std::int64_t worst = std::max(largest[g - 1][j], before[k] - before[j]);
        // The strict comparison keeps the first j that reaches the minimum, which gives the
        // earliest start.
        if (worst < largest[g][k]) {
          largest[g][k] = worst;
          start[g][k] = j;
        }
      }
    }
  }
  std::vector<std::vector<Chromosome>> cut(g0);
  // Walks the cuts from the last group back. The step must read start[g][k] before g is lowered,
  // since the entry belongs to the group just filled.
  for (std::size_t g = g0, k = count; g > 0; k = start[g][k], --g) {
    cut[g - 1].assign(chromosomes.begin() + static_cast<std::ptrdiff_t>(start[g][k]),
                      chromosomes.begin() + static_cast<std::ptrdiff_t>(k));
  }
  return cut;
}

RunPlan PlanRun(const Settings& s, std::int64_t fileMembers, const std::vector<Chromosome>& chromosomes,
                const PlanRequest& request, int threads, const KeptAncestry& kept) {
  Settings planned = s;
  RunPlan plan;
  plan.individuals = request.individuals > 0 ? request.individuals : s.NUMINDS;
  plan.loci = request.loci > 0 ? request.loci : s.NUMLOCI;
  // The file's own count is used as it is when the size is unchanged, else its share is kept and
  // rounded down: 800 members of 1,000 individuals become 4,000 of 5,000. The max keeps the
  // divisor from being zero.
  plan.members = plan.individuals == s.NUMINDS
                     ? fileMembers
                     : static_cast<std::int64_t>(static_cast<double>(plan.individuals) * static_cast<double>(fileMembers) /
                                                 static_cast<double>(std::max(s.NUMINDS, 1)));
  plan.chromosomes = plan.loci == s.NUMLOCI ? chromosomes : ScaleLoci(chromosomes, plan.loci);
  plan.cores = request.cores > 0 ? request.cores : threads;
  plan.replicates = s.MCREPS;
  plan.nullDataSets = std::max(s.EXTREMES, 0);
  // The pointer stays valid after the call because CostsOf returns a reference to a static object.
  plan.costs = &CostsOf(s);
  if (plan.individuals != s.NUMINDS || plan.loci != s.NUMLOCI) {
    planned.NUMINDS = static_cast<int>(plan.individuals);
    planned.NUMLOCI = static_cast<int>(plan.loci);
    // A planned data file is not on disk: its reading buffers are counted
    // at their largest.
    planned.DATAFILE.clear();
  }
  // Members, loci, cores, replicates, null data sets and costs must all be set by now, since the
  // time estimate reads them from the plan.
  plan.whole = WholeRun(planned, plan, kept);
  if (request.shards > 0) {
    for (std::vector<Chromosome>& group : GroupChromosomes(plan.chromosomes, request.shards)) {
      std::int64_t loci = 0;
      for (const Chromosome& c : group) loci += c.loci.loci;
      // The loci are summed before the group is moved into the plan, after which it must not be
      // read.
      plan.shards.push_back({std::move(group), loci, Shard(planned, plan, loci, kept)});
    }
    // The merge time follows from the bytes of the partial files alone and is not divided by the
    // cores: 800 MB at 1.6 ns per byte come to 1.28 s.
    const double partBytes = static_cast<double>(plan.loci) * static_cast<double>(PartBytesPerLocus(planned));
    plan.merge = {MergeBytes(planned), partBytes * kMergeNsPerByte * 1e-9};
  }
  return plan;
}

}  // namespace veltro::check

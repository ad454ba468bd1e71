/*
 * Turns a finished RunPlan into text in two forms: a rounded summary for a reader and a
 * tab-separated table for a program. No cost is worked out here, so both forms show the same
 * figures and differ in rounding alone. The plan must already be filled by PlanRun, above all its
 * costs pointer, which the summary dereferences.
 */
#include "check/plan_output.h"

#include <cmath>
#include <cstdint>

namespace veltro::check {
namespace {

// Units are decimal. Below 10 GB the figure is rounded up to a whole MB, so 1,000,001 bytes print
// as "2 MB". From there on it is rounded to the nearest tenth, so 12,345,678,901 bytes print as
// "12.3 GB".
std::string Memory(std::int64_t bytes) {
  char text[32];
  if (bytes < 10'000'000'000) {
    std::snprintf(text, sizeof text, "%lld MB", static_cast<long long>((bytes + 999'999) / 1'000'000));
  } else {
    std::snprintf(text, sizeof text, "%.1f GB", static_cast<double>(bytes) / 1e9);
  }
  return text;
}

// Whole minutes from an hour on, whole seconds below; at least 1 s.
std::string Duration(double seconds) {
  // Rounding up comes before the unit is chosen, so 59.2 s becomes 60 and prints as "1 min 0 s",
  // not as "60 s".
  const auto whole = static_cast<long long>(std::ceil(std::max(seconds, 1.0)));
  char text[48];
  if (whole < 60) {
    std::snprintf(text, sizeof text, "%lld s", whole);
  } else if (whole < 3600) {
    std::snprintf(text, sizeof text, "%lld min %lld s", whole / 60, whole % 60);
  } else {
    // Minutes are rounded up a second time: 3601 s gives 61 minutes, printed as "1 h 01 min".
    const long long minutes = (whole + 59) / 60;
    std::snprintf(text, sizeof text, "%lld h %02lld min", minutes / 60, minutes % 60);
  }
  return text;
}

const char* Threads(int cores) { return cores == 1 ? "thread" : "threads"; }

// A shard's chromosomes are listed against the whole plan's map, not against the shard alone.
std::string List(const RunPlan& plan, const std::vector<Chromosome>& chosen) {
  return ChromosomeListText(chosen, plan.chromosomes);
}

}  // namespace

void PrintPlan(const RunPlan& plan, std::FILE* out) {
  // The casts make each 64-bit count exactly the type that %lld reads, whatever type std::int64_t
  // is on the platform.
  std::fprintf(out,
               "Plan: %lld individuals (%lld cases and controls), %lld loci on %zu chromosomes, MCREPS %d, "
               "EXTREMES %d, on %d %s\n",
               static_cast<long long>(plan.individuals), static_cast<long long>(plan.members),
               static_cast<long long>(plan.loci), plan.chromosomes.size(), plan.replicates, plan.nullDataSets,
               plan.cores, Threads(plan.cores));
  std::fprintf(out, "  whole run: memory %s, time %s\n", Memory(plan.whole.bytes).c_str(),
               Duration(plan.whole.seconds).c_str());
  if (!plan.shards.empty()) {
    std::fprintf(out, "  %zu shards, each on %d %s:\n", plan.shards.size(), plan.cores, Threads(plan.cores));
    // The column widths repeat those of the row format below, so change both together. They are
    // minimum widths: a longer chromosome list pushes its row to the right and is not cut.
    std::fprintf(out, "    %-6s %-12s %10s %12s %14s\n", "shard", "chromosomes", "loci", "memory", "time");
    for (std::size_t i = 0; i < plan.shards.size(); ++i) {
      const ShardPlan& shard = plan.shards[i];
      std::fprintf(out, "    %-6zu %-12s %10lld %12s %14s\n", i + 1, List(plan, shard.chromosomes).c_str(),
                   static_cast<long long>(shard.loci), Memory(shard.need.bytes).c_str(),
                   Duration(shard.need.seconds).c_str());
    }
    std::fprintf(out, "  merge: memory %s, time %s\n", Memory(plan.merge.bytes).c_str(),
                 Duration(plan.merge.seconds).c_str());
  }
  // The coefficients quoted in the closing text come from the same record the times were computed
  // with, so the explanation follows the chosen model.
  const UnitCosts& c = *plan.costs;
  std::fprintf(out,
               "  Memory: of a run, what its own memory check requires before it reads the data file (a\n"
               "  job given less is refused at once); of a shard, that and what it keeps for its partial\n"
               "  file; of the merge, a window of the partial files, the genome's series and the report.\n"
               "  Time (%s model), from costs on one thread: the data file read whole,\n"
               "  %.1f ns per entry; the HMM (the scan and the MCREPS replicates), per allele copy and\n"
               "  replicate, %.1f ns per locus of the run or shard and %.1f per locus of the genome; the\n"
               "  null data sets, per allele copy and data set, %.1f and %.1f; on C threads %.1f x C\n"
               "  times as fast. Measured on %s.\n",
               c.model, c.readNs, c.hmmNs, c.hmmGenomeNs, c.nullNs, c.nullGenomeNs, kThreadEfficiency, kCostBasis);
}

// Bytes are exact here. Seconds are rounded up without the one-second floor of Duration, so a time
// of zero stays 0.
std::string PlanTable(const RunPlan& plan) {
  std::string table = "shard\tchromosomes\tloci\tmemory_bytes\tseconds\tthreads\n";
  const auto row = [&](const std::string& shard, const std::string& chromosomes, std::int64_t loci, const Need& need) {
    table += shard + "\t" + chromosomes + "\t" + std::to_string(loci) + "\t" + std::to_string(need.bytes) + "\t" +
             std::to_string(static_cast<long long>(std::ceil(need.seconds))) + "\t" + std::to_string(plan.cores) +
             "\n";
  };
  row("all", List(plan, plan.chromosomes), plan.loci, plan.whole);
  for (std::size_t i = 0; i < plan.shards.size(); ++i) {
    row(std::to_string(i + 1), List(plan, plan.shards[i].chromosomes), plan.shards[i].loci, plan.shards[i].need);
  }
  // Without shards the merge need is left at zero, so its row is omitted and not shown as a free
  // step.
  if (!plan.shards.empty()) row("merge", List(plan, plan.chromosomes), plan.loci, plan.merge);
  return table;
}

}  // namespace veltro::check

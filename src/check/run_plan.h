// What a run will need, as a whole and split by chromosome groups run as
// shards: memory as run/run_arrays.h measures a run (the run's own check: a
// job given less is refused before the data file is read) and a shard, and
// time from the measured costs of check/plan_costs.h.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/settings.h"
#include "check/plan_costs.h"
#include "run/run_arrays.h"
#include "shard/chromosomes.h"

namespace veltro::check {

// The options of `veltro check` that ask for a plan.
struct PlanRequest {
  bool asked = false;           // --plan, or any option below
  int shards = 0;               // --shards N: chromosome groups; 0: the whole run only
  int cores = 0;                // --cores C: threads of the run and of each shard; 0: the run's threads
  std::int64_t individuals = 0; // --plan-individuals N: planned in place of NUMINDS; 0: NUMINDS
  std::int64_t loci = 0;        // --plan-loci L: planned in place of NUMLOCI, the chromosomes scaled; 0: NUMLOCI
  std::string table;            // --plan-table FILE: the plan as a table (check/plan_output.h); "": none
};

struct Need {
  std::int64_t bytes = 0;
  double seconds = 0.0;
};

struct ShardPlan {
  std::vector<Chromosome> chromosomes;  // consecutive in map order
  std::int64_t loci = 0;
  Need need;
};

struct RunPlan {
  std::int64_t individuals = 0;  // NUMINDS as planned
  std::int64_t members = 0;      // of them, those the scan, the bootstrap and the null data sets take
  std::int64_t loci = 0;         // NUMLOCI as planned
  std::vector<Chromosome> chromosomes;  // as planned, in map order
  int cores = 1;
  int replicates = 0;    // MCREPS
  int nullDataSets = 0;  // EXTREMES
  const UnitCosts* costs = nullptr;
  Need whole;                     // the run unsharded
  std::vector<ShardPlan> shards;  // empty without --shards
  Need merge;                     // veltro merge of the shards; nothing without them
};

// The chromosomes with their loci scaled to loci in all, each keeping its
// share (the largest remainders rounded up, ties to the earlier chromosome)
// and at least one locus; names and order kept. Requires loci >= the number
// of chromosomes.
std::vector<Chromosome> ScaleLoci(const std::vector<Chromosome>& chromosomes, std::int64_t loci);

// The chromosomes cut into groups consecutive groups, none empty, whose
// largest holds the fewest loci possible (of such cuts, the one whose last
// group starts earliest, and so on back). Requires 1 <= groups <= the number
// of chromosomes.
std::vector<std::vector<Chromosome>> GroupChromosomes(const std::vector<Chromosome>& chromosomes, int groups);

// The plan of a run with settings s (NUMINDS and NUMLOCI replaced by the
// request's, when given), whose folder holds fileMembers members among its
// NUMINDS individuals and the chromosomes of its map (scaled to the planned
// loci), on request.cores threads (threads when 0), split into
// request.shards groups. Requires request.shards <= the chromosomes and a
// planned loci count of at least the chromosomes.
RunPlan PlanRun(const Settings& s, std::int64_t fileMembers, const std::vector<Chromosome>& chromosomes,
                const PlanRequest& request, int threads, const KeptAncestry& kept);

}  // namespace veltro::check

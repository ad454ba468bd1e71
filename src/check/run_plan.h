// What a run will need, as a whole and split by chromosome groups run as
// shards: memory as the run's own memory check measures it (a job given
// less is refused by the run before it reads the data file), and time from
// the measured costs of check/plan_costs.h.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/settings.h"
#include "check/plan_costs.h"
#include "run/run_arrays.h"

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

// A group of whole chromosomes, consecutive in map order.
struct ChromosomeGroup {
  int first = 0;  // the chromosomes from first to last, counted from 1 in map order
  int last = 0;
  std::int64_t loci = 0;
};

struct ShardPlan {
  ChromosomeGroup group;
  Need need;
};

struct RunPlan {
  std::int64_t individuals = 0;  // NUMINDS as planned
  std::int64_t members = 0;      // of them, those the scan, the bootstrap and the null data sets take
  std::int64_t loci = 0;         // NUMLOCI as planned
  std::vector<std::int64_t> chromosomeLoci;  // as planned, in map order
  int cores = 1;
  int replicates = 0;    // MCREPS
  int nullDataSets = 0;  // EXTREMES
  const UnitCosts* costs = nullptr;
  Need whole;                     // the run unsharded
  std::vector<ShardPlan> shards;  // empty without --shards
};

// The loci of each chromosome in map order, from the data file's map
// distances (a negative distance starts a chromosome); all loci on one
// chromosome when the file has no distances (empty).
std::vector<std::int64_t> LociPerChromosome(const std::vector<double>& distances, std::int64_t loci);

// The chromosomes' loci scaled to loci in all, each keeping its share (the
// largest remainders rounded up, ties to the earlier chromosome) and at
// least one locus. Requires loci >= the number of chromosomes.
std::vector<std::int64_t> ScaleLoci(const std::vector<std::int64_t>& chromosomeLoci, std::int64_t loci);

// The chromosomes cut into groups consecutive groups, none empty, whose
// largest holds the fewest loci possible (the earliest such cut). Requires
// 1 <= groups <= the number of chromosomes.
std::vector<ChromosomeGroup> GroupChromosomes(const std::vector<std::int64_t>& chromosomeLoci, int groups);

// The plan of a run with settings s (NUMINDS and NUMLOCI replaced by the
// request's, when given), whose folder holds fileMembers members among its
// NUMINDS individuals and chromosomeLoci loci per chromosome (scaled to the
// planned loci), on request.cores threads (threads when 0), split into
// request.shards groups. Requires request.shards <= the chromosomes and a
// planned loci count of at least the chromosomes.
RunPlan PlanRun(const Settings& s, std::int64_t fileMembers, const std::vector<std::int64_t>& chromosomeLoci,
                const PlanRequest& request, int threads, const KeptAncestry& kept);

}  // namespace veltro::check

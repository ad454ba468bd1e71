// A run's plan as `veltro check` prints it, and as the table a workflow
// reads (--plan-table FILE). The table is tab-separated, one header line
//   shard  chromosomes  loci  memory_bytes  seconds  threads
// then a row "all" for the whole run, a row per shard ("1", "2", ...) and
// with shards a row "merge" (veltro merge of them):
// chromosomes as --chromosomes takes them (shard/chromosomes.h: a range
// "F-L" or a name, by the marker table's names in a prepared folder, else
// counted from 1 in map order), the loci, the bytes the run's memory check
// requires and the estimated wall seconds (whole numbers, rounded up), and
// the threads planned.
#pragma once

#include <cstdio>
#include <string>

#include "check/run_plan.h"

namespace veltro::check {

// Prints the plan: what is planned, the whole run's memory and time, each
// shard's, and the basis of the figures.
void PrintPlan(const RunPlan& plan, std::FILE* out);

// The plan as the table above.
std::string PlanTable(const RunPlan& plan);

}  // namespace veltro::check

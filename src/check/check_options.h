// The command line of `veltro check`: its own options, which ask for a plan
// of the run (check/run_plan.h), and the options of the run it checks.
#pragma once

#include "base/command_words.h"
#include "check/run_plan.h"
#include "config/analysis_options.h"

namespace veltro::check {

struct CheckOptions {
  AnalysisOptions analysis;  // the run checked
  PlanRequest plan;
};

// Takes check's options ("--NAME VALUE" or "--NAME=VALUE": --plan, a switch;
// --shards N, --cores C, --plan-individuals N, --plan-loci L, --plan-table
// FILE) out of the arguments, then parses the rest as the analysis's
// (ParseAnalysisOptions). A word right after one of the short options -i to
// -X is that option's value and stays. Throws UsageError for a value that
// is missing or out of range, and as ParseAnalysisOptions does.
CheckOptions ParseCheckOptions(CommandWords arguments);

}  // namespace veltro::check

// What `veltro check` finds among the files a run would write (the series,
// the options' files, the report, the run log and the lock): a name that is
// one of the run's inputs, series files of an earlier run that this run
// would leave in place beside its own, and, for --write-local-ancestry, a
// folder without the marker and sample tables the export names its records
// and samples from.
#pragma once

#include <string>

#include "base/settings.h"
#include "check/findings.h"
#include "config/run_options.h"

namespace veltro::check {

// mainParams and extraParams: the parameter files the run reads; options:
// the long options of the run.
void CheckOutputs(const Settings& settings, const RunOptions& options, const std::string& mainParams,
                  const std::string& extraParams, Findings& findings);

}  // namespace veltro::check

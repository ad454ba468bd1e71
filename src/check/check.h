// `veltro check`: a pre-flight of the run folder. Reads the settings, the
// data file and the results file as an analysis would, without running it
// and without writing anything, and prints each problem once with its count
// and a fix.
#pragma once

#include "config/analysis_options.h"

namespace veltro::check {

// options: the command line of the analysis to check. Returns the exit
// status: 0 when the run would start cleanly, 1 otherwise.
int RunCheck(const AnalysisOptions& options);

// The --help text.
const char* CheckUsage();

}  // namespace veltro::check

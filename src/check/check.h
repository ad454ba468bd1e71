// `veltro check`: a pre-flight of the run folder. Reads the settings, the
// data file and the results file as an analysis would, without running it
// and without writing anything, and prints each problem once with its count
// and a fix.
#pragma once

#include "check/check_options.h"

namespace veltro::check {

// options: the command line of the analysis to check, and the plan asked
// for, printed before the findings. Returns the exit status: 0 when the run
// would start cleanly (and the plan could be made), 1 otherwise.
int RunCheck(const CheckOptions& options);

// The --help text.
const char* CheckUsage();

}  // namespace veltro::check

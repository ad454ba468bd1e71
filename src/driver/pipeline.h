// The whole analysis of one invocation, from the banner to "All done.".
#pragma once

#include "base/output_file.h"
#include "driver/run_recorder.h"

namespace veltro {

// Runs the analysis in the working directory with the program's arguments
// and returns 0 when it completes, or kReportIncompleteStatus when it
// completes but its log or report cannot be written (the console names the
// file). Fatal errors end it with a RunExit.
// Every file it writes goes through outputs, which lists them afterwards;
// recorder logs the run however it ends, and reports on a completed one.
int RunAnalysis(int argc, char** argv, OutputRegistry& outputs, RunRecorder& recorder);

}  // namespace veltro

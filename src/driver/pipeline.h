// The whole analysis of one invocation, from the banner to "All done.".
#pragma once

#include "base/output_file.h"
#include "config/analysis_options.h"
#include "driver/run_recorder.h"

namespace veltro {

// Runs the analysis in the working directory with the options of its command
// line and returns its exit status: 0 when it completes, or
// kReportIncompleteStatus when it completes but its log or report cannot be
// written (the console names the file); the status of Kill (after its
// message) when a fatal error ends it.
// Every file it writes goes through outputs, which lists them afterwards;
// recorder logs the run however it ends, and reports on a completed one.
int RunAnalysis(const AnalysisOptions& options, OutputRegistry& outputs, RunRecorder& recorder);

}  // namespace veltro

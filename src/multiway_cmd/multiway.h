// `veltro multiway`: the admixture-mapping analysis of a run folder of K
// ancestral populations (2 to 8), every statistic of the analysis for each
// population against the others. Reads the folder as multiway_folder.h
// says; the scans and tests are population_scan.h's; the files written are
// multiway_tables.h's.
#pragma once

#include "base/output_file.h"
#include "multiway_cmd/multiway_options.h"

namespace veltro::multiway {

// Runs the analysis in the working directory and returns its exit status: 0
// when its files are written; the status of Kill (after its message) when a
// fatal error ends it. Every file it writes goes through outputs.
int RunMultiway(const MultiwayOptions& options, OutputRegistry& outputs);

}  // namespace veltro::multiway

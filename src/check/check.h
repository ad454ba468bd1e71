// `veltro check`: a pre-flight of the run folder. Reads the settings, the
// data file and the results file as an analysis would, without running it
// and without writing anything, and prints each problem once with its count
// and a fix.
#pragma once

namespace veltro::check {

// argv holds the analysis options (argv[0] is the command word). Returns
// the exit status: 0 when the run would start cleanly, 1 otherwise.
int RunCheck(int argc, char** argv);

}  // namespace veltro::check

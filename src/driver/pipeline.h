// The whole analysis of one invocation, from the banner to "All done.".
#pragma once

namespace veltro {

// Runs the analysis in the working directory with the program's arguments
// and returns 0 when it completes. Fatal errors end it with a RunExit.
int RunAnalysis(int argc, char** argv);

}  // namespace veltro

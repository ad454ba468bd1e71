// The command line of the analysis (and of `veltro check`, which reads the
// folder as the analysis would), parsed once: the long options, the words
// the parameter files and short options see, and the two parameter files.
#pragma once

#include <string>

#include "base/command_words.h"
#include "config/run_options.h"

namespace veltro {

struct AnalysisOptions {
  CommandWords words;       // the arguments without the long options, "--out PREFIX" as "-o PREFIX"
  std::string mainParams;   // main parameter file: after -m, or "mainparams"
  std::string extraParams;  // extra parameter file: after -e, or "extraparams"
  RunOptions run;           // the long options
};

// Parses the arguments after the program name (or after "check"). Throws
// UsageError as TakeRunOptions does; reads no file.
AnalysisOptions ParseAnalysisOptions(CommandWords arguments);

// The --help text of the analysis.
const char* AnalysisUsage();

}  // namespace veltro

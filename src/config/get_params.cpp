// The configuration step in its stages: defaults, main parameter file, extra
// parameter file, command line, completeness check. A later stage overwrites
// an earlier one.
#include <cstdio>
#include <string>

#include "config/command_line.h"
#include "config/params.h"

namespace veltro {
namespace {

void ReadParameterFile(const std::string& name, Settings& settings) {
  std::FILE* params = OpenFile(name);
  ReadFile(params, settings);
  std::fclose(params);
}

}  // namespace

void GetParams(const AnalysisOptions& options, Settings& settings) {
  PresetValues(settings);
  ReadParameterFile(options.mainParams, settings);
  ReadParameterFile(options.extraParams, settings);
  CommandLineValues(options.words, settings);
  CheckIfMissing(settings);
}

}  // namespace veltro

// The configuration step in its stages: defaults, main parameter file, extra
// parameter file, command line, completeness check. A later stage overwrites
// an earlier one.
#include <string>

#include "base/file_handle.h"
#include "config/command_line.h"
#include "config/params.h"

namespace veltro {
namespace {

void ReadParameterFile(const std::string& name, Settings& settings) {
  // Closed also when ReadFile ends through Kill, which check catches.
  const FileHandle params(OpenFile(name));
  ReadFile(params.get(), settings);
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

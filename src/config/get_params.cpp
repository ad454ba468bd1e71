// The configuration step in its stages: defaults, main parameter file, extra
// parameter file, command line, completeness check. A later stage overwrites
// an earlier one.
#include "base/file_handle.h"
#include "config/command_line.h"
#include "config/params.h"

namespace veltro {
namespace {

void ReadParameterFile(int argc, char** argv, const char* option, Settings& settings) {
  // Closed also when ReadFile ends through Kill, which check catches.
  const FileHandle params(OpenFile(InputFileNames(argc, argv, option)));
  ReadFile(params.get(), settings);
}

}  // namespace

void GetParams(int argc, char** argv, Settings& settings) {
  PresetValues(settings);
  ReadParameterFile(argc, argv, "-m", settings);
  ReadParameterFile(argc, argv, "-e", settings);
  CommandLineValues(argc, argv, settings);
  CheckIfMissing(settings);
}

}  // namespace veltro

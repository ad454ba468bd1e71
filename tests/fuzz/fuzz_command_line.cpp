// Command line: the input split at zero bytes into arguments, read as the
// analysis reads them (long options, parameter-file names, short options).
// A refused long option ends with a UsageError, a malformed short value
// through Kill; nothing else may stop it.
#include <string>
#include <vector>

#include "config/analysis_options.h"
#include "config/command_line.h"
#include "config/params.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  veltro::CommandWords words(1);
  for (std::size_t i = 0; i < size; ++i) {
    if (data[i] == 0) {
      words.emplace_back();
    } else {
      words.back().push_back(static_cast<char>(data[i]));
    }
  }
  veltro::AnalysisOptions options;
  try {
    options = veltro::ParseAnalysisOptions(words);
  } catch (const veltro::UsageError&) {
    return 0;
  }
  veltro::fuzzing::ExpectCleanEnd([&] {
    veltro::Settings settings;
    veltro::PresetValues(settings);
    veltro::CommandLineValues(options.words, settings);
  });
  return 0;
}

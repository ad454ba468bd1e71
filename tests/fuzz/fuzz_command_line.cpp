// Command line: the input split at zero bytes into arguments, read as the
// analysis reads them (long options, parameter-file names, short options).
// A malformed value ends through Kill; nothing else may stop it.
#include <string>
#include <vector>

#include "config/command_line.h"
#include "config/run_options.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::string> words{"veltro"};
  words.emplace_back();
  for (std::size_t i = 0; i < size; ++i) {
    if (data[i] == 0) {
      words.emplace_back();
    } else {
      words.back().push_back(static_cast<char>(data[i]));
    }
  }
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  int argc = static_cast<int>(words.size());

  veltro::fuzzing::ExpectCleanEnd([&] {
    veltro::TakeRunOptions(argc, argv.data());
    veltro::Settings settings;
    veltro::PresetValues(settings);
    veltro::InputFileNames(argc, argv.data(), "-m");
    veltro::InputFileNames(argc, argv.data(), "-e");
    veltro::CommandLineValues(argc, argv.data(), settings);
  });
  return 0;
}

// Results-file converter: any results file converts, or ends through EndRun
// with status 1; every line it writes is one number.
#include <cstdlib>
#include <cstring>
#include <string>

#include "estimates/parser.h"
#include "fuzz_support.h"

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// "0", "1" or the "%f" form: optional minus, digits, a point, six digits.
bool IsOneNumber(const std::string& line) {
  if (line == "0" || line == "1") return true;
  std::size_t at = line.empty() || line[0] != '-' ? 0 : 1;
  const std::size_t digits = at;
  while (at < line.size() && IsDigit(line[at])) ++at;
  if (at == digits || at >= line.size() || line[at] != '.') return false;
  ++at;
  const std::size_t fraction = at;
  while (at < line.size() && IsDigit(line[at])) ++at;
  return at == line.size() && at - fraction == 6;
}

void RequireOneNumberPerLine(std::FILE* estimates) {
  std::rewind(estimates);
  std::string line;
  for (int c = std::fgetc(estimates); c != EOF; c = std::fgetc(estimates)) {
    if (c != '\n') {
      line.push_back(static_cast<char>(c));
      continue;
    }
    if (!IsOneNumber(line)) {
      std::fprintf(stderr, "converted line is not one number: \"%s\"\n", line.c_str());
      std::abort();
    }
    line.clear();
  }
  if (!line.empty()) std::abort();  // every line ends with a line feed
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  veltro::fuzzing::Prefix prefix(data, size);
  veltro::Settings settings;
  veltro::PresetValues(settings);
  settings.NUMINDS = prefix.Pick(1, 6);
  settings.LINES = prefix.Pick(1, 3);
  std::FILE* results = veltro::fuzzing::StreamOf(data, size);
  std::FILE* estimates = std::tmpfile();
  if (estimates == nullptr) std::abort();
  bool converted = false;
  veltro::fuzzing::ExpectCleanEnd([&] {
    veltro::ConvertResults(settings, results, "fuzz_f", estimates);
    converted = true;
  });
  if (converted) RequireOneNumberPerLine(estimates);
  std::fclose(results);
  std::fclose(estimates);
  return 0;
}

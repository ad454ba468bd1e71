// Parameter-file reader: any bytes are read to their end without failing,
// and the text values it sets carry no line end and no surrounding blanks.
#include <cstdlib>
#include <string>

#include "config/params.h"
#include "fuzz_support.h"

namespace {

bool IsBlankOrLineEnd(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

void RequireTrimmed(const std::string& value) {
  if (value.find_first_of("\n\r") != std::string::npos) std::abort();
  if (!value.empty() && (IsBlankOrLineEnd(value.front()) || IsBlankOrLineEnd(value.back()))) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  veltro::Settings settings;
  veltro::PresetValues(settings);
  std::FILE* params = veltro::fuzzing::StreamOf(data, size);
  veltro::fuzzing::ExpectCleanEnd([&] { veltro::ReadFile(params, settings); });
  std::fclose(params);
  RequireTrimmed(settings.DATAFILE);
  RequireTrimmed(settings.OUTFILE);
  return 0;
}

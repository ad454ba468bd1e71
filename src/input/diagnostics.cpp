// Character tests and warnings of the data file reader.
#include "input/diagnostics.h"

#include <algorithm>

#include "base/kill.h"

namespace veltro {
namespace {

// The characters a test looks at: a field is at most 9, so 10 is a bound.
std::size_t TestedLength(const std::string& text) { return std::min<std::size_t>(text.size(), 10); }

// std::int64_t may be plain long on some platforms, so the cast gives printf the exact type that
// %lld requires.
long long Shown(std::int64_t number) { return static_cast<long long>(number) + 1; }

}  // namespace

int CheckIfValidInt(const std::string& text, std::int64_t individual, std::int64_t locus) {
  // Only the kind of the first nine characters counts, not their order: "1-2" and an empty text
  // both pass without a warning.
  if (IntegerCharacters(text)) return 1;
  std::printf("\nWARNING! Probable error in the input file.  \n");
  std::printf("Individual %lld, locus %lld;  ", Shown(individual), Shown(locus));
  std::printf("encountered the following data \n");
  std::printf("\"%s\" when expecting an integer\n\n", text.c_str());
  return 0;
}

int CheckIfValidDouble(const std::string& text, std::int64_t individual, std::int64_t locus) {
  bool ok = true;
  int points = 0;
  // The point is counted before the test, so a second one fails at its own character: "1.2.3"
  // stops at i = 3 with points = 2. An exponent fails too, "1e5" at its 'e', while an empty text
  // passes.
  for (std::size_t i = 0; i < TestedLength(text) && ok; ++i) {
    if (text[i] == '.') ++points;
    ok = (IsDigit(text[i]) || text[i] == '-' || text[i] == '.') && points <= 1;
  }
  if (ok) return 1;
  std::printf("\nWARNING! Possible error in the input file.  Non-Real \n");
  std::printf("number in an unexpected place: encountered %s while reading\n", text.c_str());
  std::printf("the data for individual %lld\n", Shown(individual));
  std::printf("and locus %lld\n", Shown(locus));
  return 0;
}

// Only prints: the text names the column, not the two differing values, and control returns to the
// caller.
void Mismatch(std::int64_t individual, const char* field) {
  std::printf("\nWARNING! Possible error in the input file. The value of %s\n", field);
  std::printf("does not agree across lines for individual %lld\n", Shown(individual));
}

void ExtraData() {
  std::printf("\n\nWARNING:  There may be more data in the input file\n");
  std::printf("than indicated by the program constants.  Check the values\n");
  std::printf("entered for NUMLOCI and NUMINDS, etc, in the program constants.\n\n\n");
}

void WarnEOF(const Settings& settings, DataInput& input, std::int64_t individual) {
  std::printf("\n\nWARNING:  Unexpected end of input file.  The details of the\n");
  std::printf("input file are set in mainparams.  I ran out of data while reading\n");
  std::printf("the data for individual %lld.\n\n", Shown(individual));
  // Has to come before Kill, which does not return. The report reopens input.INPUT, so the reading
  // position is lost, which no longer matters here.
  CountLineLens(settings, input);
  Kill();
}

}  // namespace veltro

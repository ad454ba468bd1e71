// Field-level behaviour of the data file reader: token widths, character
// tests and conversions.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <utility>
#include <vector>

#include "console.h"
#include "input/diagnostics.h"
#include "input/entry_split.h"
#include "input/reader.h"

namespace veltro {
namespace {

using testing_support::RunCaptured;
using testing_support::TextStream;

// Feeds raw byte strings to the reader's token and conversion functions and compares the results
// with tables of expected values. The first test drains a stream through ReadField until it
// reports the end. The next two pass a text both to a character test and, independently, to its
// conversion, since a rejected text still yields a number. RunCaptured collects what the checks
// print, so silence on accepted text can be asserted as well. The last test pins the wording of
// the warnings.
struct WidthCase {
  std::string text;
  int width;
  std::vector<std::string> tokens;  // every token read, in order
};

TEST(InputFields, ReadFieldCutsLongTokensWithoutShiftingTheNext) {
  const std::vector<WidthCase> cases = {
      {"abcdefghijklmn next", 11, {"abcdefghijk", "next"}},             // 14-character label
      {"abcdefghijk next", 11, {"abcdefghijk", "next"}},                // exactly the width
      {"1234567890123\t7", 9, {"123456789", "7"}},
      {"markername_toolong m2", 14, {"markername_too", "m2"}},
      {"  \n\t x", 9, {"x"}},
      {"a\r\nb\r", 9, {"a\r", "b\r"}},                                   // CR belongs to the token
      {std::string(100000, '5') + " 6", 9, {"555555555", "6"}},          // no line feed at all
      {std::string("\0\xff x", 4), 9, {std::string("\0\xff", 2), "x"}},  // binary bytes kept
      {"", 9, {}},
      {" \n \n ", 9, {}},
  };
  for (const WidthCase& c : cases) {
    TextStream stream(c.text);
    std::vector<std::string> got;
    // The marker text shows whether a failed read wrote to the token: for an input of blanks only,
    // it must still be there after the loop.
    std::string token = "untouched";
    while (ReadField(stream.get(), c.width, token)) got.push_back(token);
    EXPECT_EQ(got, c.tokens) << "input of " << c.text.size() << " bytes, width " << c.width;
    EXPECT_EQ(token, got.empty() ? "untouched" : got.back()) << "the end of the file must leave the text alone";
  }
}

struct IntCase {
  std::string text;
  int valid;
  int value;
};

// Passing the test does not mean that the whole text was converted: "5-3" passes but gives 5, the
// number before the second minus sign. A rejected text is converted the same way, so "1.5" gives
// 1.
TEST(InputFields, IntegerTestAndConversion) {
  const std::vector<IntCase> cases = {
      {"-9", 1, -9},
      {"999", 1, 999},
      {"0", 1, 0},
      {"--5", 1, 0},  // minus signs pass the test in any order
      {"5-3", 1, 5},
      {"-", 1, 0},
      {"1.5", 0, 1},
      {"+1", 0, 1},
      {"abc", 0, 0},
      {"12\r", 0, 12},
      {"999999999", 1, 999999999},
      {"-99999999", 1, -99999999},
      {"99999999999999", 1, INT_MAX},  // longer than any field: saturates
      {"-99999999999999", 1, INT_MIN},
      {std::string("7\0", 2), 0, 7},  // a zero byte is not a digit
      {"\xb5", 0, 0},
  };
  for (const IntCase& c : cases) {
    // Starts outside the expected values 0 and 1, so a call that ended before assigning a result
    // could not pass by chance.
    int valid = -1;
    const auto call = RunCaptured([&] { valid = CheckIfValidInt(c.text, 0, 0); });
    EXPECT_EQ(valid, c.valid) << '"' << c.text << '"';
    EXPECT_EQ(call.output.empty(), c.valid == 1) << '"' << c.text << '"';
    EXPECT_EQ(DecimalInteger(c.text), c.value) << '"' << c.text << '"';
  }
}

struct RealCase {
  std::string text;
  int valid;
  double value;
};

// The character test is narrower than the conversion: "5e-1" is rejected because of its exponent,
// yet converts to 0.5. Hexadecimal, "inf" and "nan" are not understood by the conversion either,
// which gives 0.0 for them.
TEST(InputFields, RealTestAndConversion) {
  const std::vector<RealCase> cases = {
      {"0.5", 1, 0.5},   {".5", 1, 0.5},    {"1.0", 1, 1.0},     {"0", 1, 0.0},
      {"1.01", 1, 1.01},  // passes the character test; the range is checked elsewhere
      {"-0.25", 1, -0.25}, {".", 1, 0.0},   {"5e-1", 0, 0.5},    {"1..0", 0, 1.0},
      {"0.5\r", 0, 0.5},   {"0x10", 0, 0.0}, {"inf", 0, 0.0},     {"nan", 0, 0.0},
      {"2e", 0, 2.0},      {"+.5", 0, 0.5},  {"-", 1, 0.0},
  };
  for (const RealCase& c : cases) {
    int valid = -1;
    const auto call = RunCaptured([&] { valid = CheckIfValidDouble(c.text, 0, 0); });
    EXPECT_EQ(valid, c.valid) << '"' << c.text << '"';
    EXPECT_EQ(call.output.empty(), c.valid == 1) << '"' << c.text << '"';
    EXPECT_DOUBLE_EQ(DecimalReal(c.text), c.value) << '"' << c.text << '"';
  }
}

// The number test of marker names and distances looks at the characters
// only: digits with signs, points and exponents in any order pass.
TEST(InputFields, NumberTestTakesTheCharactersOfANumber) {
  const std::vector<std::pair<std::string, bool>> cases = {
      {"0.05", true}, {"-1", true},   {"1e-5", true}, {"+2E3", true}, {"1-2", true}, {"..7", true},
      {"", false},    {"-", false},   {".e", false},  {"m1", false},  {"abc", false}, {"0.5\r", false},
      {"1 2", false}, {"0x1", false},
  };
  for (const auto& [text, number] : cases) EXPECT_EQ(LooksLikeNumber(text), number) << '"' << text << '"';
}

// Bytes held in memory split as ReadField splits a stream: only blanks,
// tabs and line feeds separate. Any cut of the bytes into two pieces counts
// the same entries, and bytes cut after their last separator hold the
// first entries whole.
TEST(InputFields, BytesSplitIntoEntriesAsTheStreamIs) {
  const std::vector<std::pair<std::string, std::vector<std::string>>> cases = {
      {"a b\tc\nd", {"a", "b", "c", "d"}},
      {"  \n\t x  ", {"x"}},
      {"1\r\n2\r", {"1\r", "2\r"}},  // a carriage return belongs to its entry
      {"a\vb\fc", {"a\vb\fc"}},      // so do vertical tabs and form feeds
      {std::string("x\0y z", 5), {std::string("x\0y", 3), "z"}},
      {"abc", {"abc"}},
      {"", {}},
      {" \n ", {}},
  };
  for (const auto& [text, entries] : cases) {
    const char* const begin = text.data();
    const char* const end = begin + text.size();
    std::vector<std::string> got;
    ForEachEntry(begin, end, [&](const char* entry, std::size_t length) {
      got.emplace_back(entry, length);
      return true;
    });
    EXPECT_EQ(got, entries) << '"' << text << '"';
    for (std::size_t cut = 0; cut <= text.size(); ++cut) {
      bool afterSeparator = true;
      std::int64_t count = CountEntryStarts(begin, begin + cut, afterSeparator);
      count += CountEntryStarts(begin + cut, end, afterSeparator);
      EXPECT_EQ(count, static_cast<std::int64_t>(entries.size())) << '"' << text << "\" cut at " << cut;
      std::size_t whole = 0;
      ForEachEntry(begin, AfterLastSeparator(begin, begin + cut), [&](const char* entry, std::size_t length) {
        EXPECT_EQ(std::string(entry, length), entries[whole++]) << '"' << text << "\" cut at " << cut;
        return true;
      });
    }
  }
}

struct PlainCase {
  std::string text;  // an entry, then what follows it
  bool plain;
  int value;
  std::size_t length;  // of the entry
};

// The one integer form every reader takes without a test of its own.
TEST(InputFields, PlainIntegersAreShortRunsOfDigitsWithAnOptionalMinus) {
  const std::vector<PlainCase> cases = {
      {"7 8", true, 7, 1},
      {"-12\t3", true, -12, 3},
      {"123456789\n", true, 123456789, 9},  // the widest number field
      {"-12345678 ", true, -12345678, 9},
      {"007", true, 7, 3},                   // ends with the bytes
      {"1234567890 ", false, 0, 0},          // wider than the field
      {"-123456789", false, 0, 0},
      {"-", false, 0, 0},
      {"- 1", false, 0, 0},
      {"", false, 0, 0},
      {"+1", false, 0, 0},
      {"--5", false, 0, 0},
      {"1-2", false, 0, 0},
      {"1a", false, 0, 0},
      {"12\r\n", false, 0, 0},
      {"1.5", false, 0, 0},
  };
  for (const PlainCase& c : cases) {
    const char* const begin = c.text.data();
    const char* at = begin;
    int value = -1;
    EXPECT_EQ(ReadPlainInteger(at, begin + c.text.size(), value), c.plain) << '"' << c.text << '"';
    EXPECT_EQ(value, c.plain ? c.value : -1) << '"' << c.text << '"';
    EXPECT_EQ(static_cast<std::size_t>(at - begin), c.length) << '"' << c.text << '"';
    const std::size_t entry = static_cast<std::size_t>(EntryEnd(begin, begin + c.text.size()) - begin);
    int whole = -1;
    EXPECT_EQ(PlainInteger(begin, entry, whole), c.plain) << '"' << c.text << '"';
  }
}

// Callers pass indices counted from 0 and the messages count from 1, so individual 2 and locus 4
// are printed as 3 and 5.
TEST(InputFields, WarningTexts) {
  EXPECT_EQ(RunCaptured([] { CheckIfValidInt("1.5", 2, 4); }).output,
            "\nWARNING! Probable error in the input file.  \n"
            "Individual 3, locus 5;  encountered the following data \n"
            "\"1.5\" when expecting an integer\n\n");
  EXPECT_EQ(RunCaptured([] { CheckIfValidDouble("5e-1", 0, 1); }).output,
            "\nWARNING! Possible error in the input file.  Non-Real \n"
            "number in an unexpected place: encountered 5e-1 while reading\n"
            "the data for individual 1\n"
            "and locus 2\n");
  EXPECT_EQ(RunCaptured([] { Mismatch(6, "popflag"); }).output,
            "\nWARNING! Possible error in the input file. The value of popflag\n"
            "does not agree across lines for individual 7\n");
  EXPECT_EQ(RunCaptured([] { ExtraData(); }).output,
            "\n\nWARNING:  There may be more data in the input file\n"
            "than indicated by the program constants.  Check the values\n"
            "entered for NUMLOCI and NUMINDS, etc, in the program constants.\n\n\n");
}

}  // namespace
}  // namespace veltro

/*
 * Tests the reading of parameter files from the bottom up: the separator test, the two word
 * readers, the two number readers, and then ReadFile on whole texts. The readers share one stdio
 * stream, so their tests check what is left unread as well as the result, because the next reader
 * carries on from there. The ReadFile tests start from the preset settings and compare the
 * settings afterwards, which exposes a change to the wrong key. Text that isn't a number leaves a
 * setting as it was, while a number out of range ends the run.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "config/number_reader.h"
#include "config/params.h"
#include "config_settings_probe.h"
#include "console.h"
#include "messages.h"

namespace veltro {
namespace {

using testing_support::PresetSettings;
using testing_support::RunCaptured;
using testing_support::SettingsDifferences;
using testing_support::TextStream;

// A carriage return is not a separator, which is why a key at the end of a CR LF line keeps its CR
// in the ReadFile cases below.
TEST(Whitespace, OnlyBlankTabAndLineFeedSeparateWords) {
  for (int c : {int{' '}, int{'\t'}, int{'\n'}}) EXPECT_EQ(Whitespace(c), 1) << c;
  // The characters are widened to int so that the list has a single element type together with 0
  // and EOF.
  for (int c : {int{'\r'}, int{'\v'}, int{'\f'}, int{'a'}, int{'#'}, int{'/'}, 0, EOF}) {
    EXPECT_EQ(Whitespace(c), 0) << c;
  }
}

struct WordRow {
  const char* name;
  std::string input;
  // Capacity passed to the reader, counting the terminating NUL: with 4, at most three characters
  // are kept.
  int length;
  // Characters stored plus one for the terminator, so "abc" gives 4. It is 0 when no word was
  // found.
  int result;
  std::string word;  // buffer content afterwards ("zz" = untouched)
  std::string rest;  // what is left in the stream
};

// Runs reader on each row, starting from a buffer that holds "zz".
template <class Reader>
void CheckWordRows(Reader reader, const std::vector<WordRow>& rows) {
  for (const WordRow& row : rows) {
    TextStream stream(row.input);
    // The shortest length used in the rows is 4, so the buffer has room for "zz" and its
    // terminator.
    std::vector<char> buffer(static_cast<std::size_t>(row.length) + 1, 'x');
    std::strcpy(buffer.data(), "zz");
    EXPECT_EQ(reader(buffer.data(), row.length, stream.get()), row.result) << row.name;
    EXPECT_EQ(std::string(buffer.data()), row.word) << row.name;
    EXPECT_EQ(stream.Rest(), row.rest) << row.name;
  }
}

// The cut happens at length - 1 characters, but the reader still runs to the end of the word. With
// length 4, "abcdefgh rest" stores "abc", drops "defgh" and the blank, and leaves "rest". Without
// that, the tail of a long word would be read as the next word.
TEST(ReadString, ReadsOneWord) {
  CheckWordRows(ReadString, {
      {"separators skipped, one consumed after", " \t\n abc def", 30, 4, "abc", "def"},
      {"carriage return belongs to the word", "abc\r\ndef", 30, 5, "abc\r", "def"},
      {"word at end of file", "abc", 30, 4, "abc", ""},
      {"empty file: buffer untouched", "", 30, 0, "zz", ""},
      {"only separators: buffer untouched", " \n\t", 30, 0, "zz", ""},
      {"overlong word cut, remainder and separator dropped", "abcdefgh rest", 4, 4, "abc", "rest"},
      {"word that just fills the buffer", "abc rest", 4, 4, "abc", "rest"},
      {"overlong word at end of file", "abcdef", 4, 4, "abc", ""},
      {"one character short of full keeps the separator rule", "ab rest", 4, 3, "ab", "rest"},
  });
}

// Differs from ReadString in three ways: blanks inside the value are kept, "//" ends it, and a
// carriage return counts as a line end. In the "value" row the CR is the character consumed, so
// the line feed stays in the stream. Whether the rest of an overlong word is dropped depends on
// the length after trimming: 197 letters and two blanks fill the buffer but shrink to 197, so the
// line feed stays, whereas 199 letters consume it.
TEST(ReadSpaceString, ReadsATextValue) {
  // The longest value that fits a length of 200 with its terminator.
  const std::string a199(199, 'a');
  const std::string a205(205, 'a');
  CheckWordRows(ReadSpaceString, {
      {"blanks inside kept, line feed ends", "  my results\nnext", 200, 11, "my results", "next"},
      {"// ends the value, trailing blanks removed", "results   // run 3\n", 200, 8, "results", " run 3\n"},
      {"// at once leaves the buffer", " // none\n", 200, 0, "zz", " none\n"},
      {"single slash is a character", "a/b c\n", 200, 6, "a/b c", ""},
      {"leading line ends skipped", "\n\r\n\t value\t \r\nrest", 200, 6, "value", "\nrest"},
      {"a '#' is an ordinary character", "\n# not a directive\n", 200, 18, "# not a directive", ""},
      {"end of file", "last words", 200, 11, "last words", ""},
      {"nothing but white space", " \r\n\t ", 200, 0, "zz", ""},
      {"overlong value cut to 199, rest of word dropped", a205 + " tail\n", 200, 200, a199, "tail\n"},
      {"199 characters then a line feed", a199 + "\nnext", 200, 200, a199, "next"},
      {"full with blanks, trimmed below 199: nothing discarded", std::string(197, 'a') + "  \nnext", 200, 198,
       std::string(197, 'a'), "\nnext"},
  });
}

// Serves both number readers, since a double holds every int exactly, including the two range
// limits.
struct NumberRow {
  const char* input;
  bool read;
  double value;  // when read
  const char* rest;
};

// A number out of range is consumed whole, so "2147483648 next" leaves " next" and no stray
// digits. Text that can't start a number stays in the stream, and so a "#define" found in place of
// a value is still seen by the scan. A sign is consumed even when no digit follows it.
TEST(ReadIntNumber, ReadsLikePercentDWithARangeCheck) {
  const NumberRow rows[] = {
      {" \r\n\t25.7", true, 25, ".7"},
      {"+7 x", true, 7, " x"},
      {"-12#", true, -12, "#"},
      {"00000000000000000042", true, 42, ""},
      {"2147483647", true, 2147483647.0, ""},
      {"-2147483648", true, -2147483648.0, ""},
      {"2147483648 next", false, 0, " next"},
      {"-2147483649", false, 0, ""},
      {"99999999999 #define", false, 0, " #define"},
      {"abc", false, 0, "abc"},
      {"-x", false, 0, "x"},
      {"#define", false, 0, "#define"},
      {"", false, 0, ""},
  };
  for (const NumberRow& row : rows) {
    TextStream stream(row.input);
    // No row expects 555, so finding it afterwards shows that a failed read left the variable
    // alone.
    int value = 555;
    EXPECT_EQ(ReadIntNumber(stream.get(), value), row.read) << row.input;
    EXPECT_EQ(value, row.read ? static_cast<int>(row.value) : 555) << row.input;
    EXPECT_EQ(stream.Rest(), row.rest) << row.input;
  }
}

// Overflow is refused but underflow is accepted: 1e400 fails and 1e-400 reads as 0. An exponent
// without digits fails after its characters are consumed, so "3e x" leaves " x". The word "nan" is
// not taken for a number, and none of it is consumed.
TEST(ReadDoubleNumber, ReadsLikePercentLfWithARangeCheck) {
  const NumberRow rows[] = {
      {"\n 0.25 rest", true, 0.25, " rest"},
      {"2.5e-1x", true, 0.25, "x"},
      {"-.5", true, -0.5, ""},
      {"7.", true, 7.0, ""},
      {"+3E2", true, 300.0, ""},
      {"1e400", false, 0, ""},
      {"-1e400 z", false, 0, " z"},
      {"1e-400", true, 0.0, ""},
      {"3e x", false, 0, " x"},
      {"3e+", false, 0, ""},
      {".e5", false, 0, "e5"},
      {"nan", false, 0, "nan"},
      {"abc", false, 0, "abc"},
  };
  for (const NumberRow& row : rows) {
    TextStream stream(row.input);
    double value = 555.0;
    EXPECT_EQ(ReadDoubleNumber(stream.get(), value), row.read) << row.input;
    EXPECT_EQ(value, row.read ? row.value : 555.0) << row.input;
    EXPECT_EQ(stream.Rest(), row.rest) << row.input;
  }
}

struct FileRow {
  const char* name;
  std::string text;
  // A plain function pointer, so the lambdas in the rows can't capture anything.
  void (*expect)(Settings&);  // the changes to the defaults that the file makes
  // The exact console output, empty when no warning is expected.
  std::string output;
};

// For rows whose text must leave every preset value in place.
void NoChange(Settings&) {}

// ReadFile looks for '#', then reads the word "define", a key and a value of the key's type. What
// a value leaves behind is scanned as ordinary text: "25.7" gives 25, ".7" is passed over, and the
// next '#' starts a new directive. In "##define" the word after the first '#' is "#define", which
// doesn't match. An unknown key gives a warning and the scan goes on.
TEST(ReadFile, AppliesEveryDirective) {
  // Has 35 characters. The warning shows the first 29, which are A to Z and 123.
  const std::string key35 = "ABCDEFGHIJKLMNOPQRSTUVWXYZ123456789";
  // The row with a NUL byte passes its length, 25, because a string built from the bare literal
  // would stop at the NUL. The lowest int is written as -2147483647 - 1 because 2147483648 doesn't
  // fit an int literal.
  const FileRow rows[] = {
      {"int key", "#define NUMINDS 25\n", [](Settings& s) { s.NUMINDS = 25; }, ""},
      {"no '#': comment", "define NUMINDS 25\n", NoChange, ""},
      {"directive mid-line, blank after '#'", "text # define NUMINDS 4 more",
       [](Settings& s) { s.NUMINDS = 4; }, ""},
      {"fraction left as text, scan goes on", "#define NUMINDS 25.7 #define NUMLOCI 3\n",
       [](Settings& s) { s.NUMINDS = 25; s.NUMLOCI = 3; }, ""},
      {"letters for an int key", "#define NUMINDS abc\n", NoChange, ""},
      {"value on the next line", "#define MAXPOPS\n2\n", [](Settings& s) { s.MAXPOPS = 2; }, ""},
      {"missing value: next directive still applied", "#define NUMINDS\n#define NUMLOCI 7\n",
       [](Settings& s) { s.NUMLOCI = 7; }, ""},
      {"negative int", "#define MISSING -2147483648", [](Settings& s) { s.MISSING = -2147483647 - 1; }, ""},
      {"later definition wins", "#define NUMINDS 5\n#define NUMINDS 9\n", [](Settings& s) { s.NUMINDS = 9; }, ""},
      {"WHICHTEST low byte", "#define WHICHTEST 258", [](Settings& s) { s.WHICHTEST = 2; }, ""},
      {"WHICHTEST low byte negative", "#define WHICHTEST 200", [](Settings& s) { s.WHICHTEST = -56; }, ""},
      {"double key", "#define MIGRPRIOR 2.5e-1 #define LAMBDA -3",
       [](Settings& s) { s.MIGRPRIOR = 0.25; s.LAMBDA = -3.0; }, ""},
      {"PLOIDY sets LINES, INFILE sets DATAFILE", "#define PLOIDY 3\n#define INFILE data.txt\n",
       [](Settings& s) { s.LINES = 3; s.DATAFILE = "data.txt"; }, ""},
      {"Table B key stored", "#define LOCUSxONLY 4 #define UPDATEFREQ 9",
       [](Settings& s) { s.LOCUSxONLY = 4; s.UPDATEFREQ = 9; }, ""},
      {"text with a blank", "#define OUTFILE my results\n", [](Settings& s) { s.OUTFILE = "my results"; }, ""},
      {"text then // comment", "#define OUTFILE results   // run 3\n",
       [](Settings& s) { s.OUTFILE = "results"; }, ""},
      {"// at once leaves OUTFILE", "#define OUTFILE // none\n", NoChange, ""},
      {"comment after // is still scanned", "#define OUTFILE r // old #define NUMINDS 4\n",
       [](Settings& s) { s.OUTFILE = "r"; s.NUMINDS = 4; }, ""},
      {"text value on the next line, '#' and all", "#define OUTFILE\n\n#define NUMINDS 3\n",
       [](Settings& s) { s.OUTFILE = "#define NUMINDS 3"; }, ""},
      {"overlong text value cut to 199", "#define OUTFILE " + std::string(210, 'q') + " #define NUMINDS 3\n",
       [](Settings& s) { s.OUTFILE = std::string(199, 'q'); s.NUMINDS = 3; }, ""},
      {"CR LF lines: key at line end keeps its CR", "#define NUMINDS 4\r\n#define LABEL\r\n1\r\n#define POPDATA 0\r\n",
       [](Settings& s) { s.NUMINDS = 4; s.POPDATA = 0; },
       "Warning:  Ignoring unrecognized parameter name (LABEL\r)\n"},
      {"CR LF text value", "#define INFILE geno.txt\r\n", [](Settings& s) { s.DATAFILE = "geno.txt"; }, ""},
      {"30-character key cut to 29", "#define " + key35 + " 5 #define NUMINDS 2",
       [](Settings& s) { s.NUMINDS = 2; },
       "Warning:  Ignoring unrecognized parameter name (" + key35.substr(0, 29) + ")\n"},
      {"DATAFILE is not a key", "#define DATAFILE x.txt\n", NoChange,
       "Warning:  Ignoring unrecognized parameter name (DATAFILE)\n"},
      {"keys are case-sensitive", "#define numinds 3\n", NoChange,
       "Warning:  Ignoring unrecognized parameter name (numinds)\n"},
      {"word other than define", "#defined NUMINDS 3 ##define NUMLOCI 3\n", NoChange, ""},
      {"end of file inside a directive", "#define NUMINDS", NoChange, ""},
      {"end of file after '#'", "#", NoChange, ""},
      {"NUL byte ends a text value, blanks before it go too", std::string("#define OUTFILE run1  \0x\n", 25),
       [](Settings& s) { s.OUTFILE = "run1"; }, ""},
  };
  for (const FileRow& row : rows) {
    TextStream file(row.text);
    // Fresh presets for each row, so that one row's directives can't hide what another fails to
    // set.
    Settings actual = PresetSettings();
    const auto call = RunCaptured([&] { ReadFile(file.get(), actual); });
    Settings expected = PresetSettings();
    row.expect(expected);
    EXPECT_FALSE(call.ended) << row.name;
    EXPECT_EQ(call.output, row.output) << row.name;
    // Compares the settings as text, so a failure lists the keys that differ with both values.
    EXPECT_EQ(SettingsDifferences(actual, expected), "") << row.name;
  }
}

// A number read whole but beyond its setting's type stops the run naming the
// key and the value, rather than leaving the default in place.
TEST(ReadFile, RefusesANumberTooLargeForItsSetting) {
  // The message quotes the number as spelled in the file, "1e999" for instance. WHICHTEST is held
  // to the int range, not to that of a byte: 258 is accepted and reduced to 2, but -2147483649 is
  // refused.
  const struct {
    const char* text;
    const char* message;
  } rows[] = {
      {"#define NUMINDS 99999999999 #define NUMLOCI 3\n",
       "The value 99999999999 of NUMINDS in a parameter file does not fit its type (a whole number from "
       "-2147483648 to 2147483647); it is refused.\n"},
      {"#define WHICHTEST -2147483649\n",
       "The value -2147483649 of WHICHTEST in a parameter file does not fit its type (a whole number from "
       "-2147483648 to 2147483647); it is refused.\n"},
      {"#define ALPHA 1e999\n",
       "The value 1e999 of ALPHA in a parameter file does not fit its type (a finite double-precision number); "
       "it is refused.\n"},
  };
  for (const auto& row : rows) {
    TextStream file(row.text);
    Settings settings = PresetSettings();
    const auto call = RunCaptured([&] { ReadFile(file.get(), settings); });
    // The run must end at the refused value. In the first row the valid NUMLOCI directive after it
    // doesn't save the run.
    EXPECT_TRUE(call.ended) << row.text;
    EXPECT_EQ(call.output, std::string(row.message) + testing_support::kExitText) << row.text;
  }
}

}  // namespace
}  // namespace veltro

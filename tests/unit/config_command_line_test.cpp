/*
 * Follows the settings from the command line and the parameter files into one Settings value.
 * InputFileNames picks the two file names, CommandLineValues applies the single-letter options,
 * and GetParams joins the steps: defaults, main file, extra file, options, then the checks, so a
 * later source overrides an earlier one. Runs that may end go through RunCaptured, and whole
 * Settings values are compared with SettingsDifferences, so an unwanted change to another key
 * shows up too. Tests that use the default file names must work inside a scratch folder, because
 * those names are relative.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include "config/command_line.h"
#include "config/params.h"
#include "config_settings_probe.h"
#include "console.h"
#include "messages.h"
#include "scratch.h"

namespace veltro {
namespace {

using testing_support::PresetSettings;
using testing_support::RunCaptured;
using testing_support::ScratchDir;
using testing_support::SettingsDifferences;

const std::string& kExit = testing_support::kExitText;

// The words after an option are joined with single blanks up to the next option, and the first
// occurrence wins. An option followed at once by another gives an empty name, not the default; one
// that stands last gives the default. Quotes are dropped, and a closing quote ends the name: the
// words "my and file"x and y give my file, without x or y.
TEST(InputFileNames, ChoosesTheParameterFileNames) {
  // Longer than a usual fixed buffer for a name, to show that nothing is cut off.
  const std::string longName(600, 'n');
  const struct {
    std::vector<std::string> args;
    const char* option;
    std::string name;
  } rows[] = {
      {{}, "-m", "mainparams"},
      {{}, "-e", "extraparams"},
      {{"-m", "run3", "params", "-e", "extra3"}, "-m", "run3 params"},
      {{"-m", "run3", "params", "-e", "extra3"}, "-e", "extra3"},
      {{"-m", "-e", "extra3"}, "-m", ""},
      {{"-e", "x", "-m"}, "-m", "mainparams"},  // an option that stands last is not seen
      {{"-m", "a", "-m", "b"}, "-m", "a"},
      {{"-m", "\"my", "file\"x", "y"}, "-m", "my file"},
      {{"-m", "no\"close"}, "-m", "noclose"},
      {{"-m", longName}, "-m", longName},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(InputFileNames(row.args, row.option), row.name) << row.name;
  }
}

// A row lists its changes to the defaults instead of a full result, and the comparison covers the
// remaining settings as well.
struct OptionRow {
  std::vector<std::string> args;
  void (*expect)(Settings&);  // the changes to the defaults
};

// For numbers the last occurrence wins, unlike the file names. An option takes the next word as
// its value whatever it looks like, and that word is still examined as an option: -o -X 5 sets
// OUTFILE to -X and EXTREMES to 5. Reading a number stops at a minus after the first place, so 2-5
// gives 2, and an empty value or a lone minus gives 0. WHICHTEST keeps the low eight bits: 258 -
// 256 = 2.
TEST(CommandLineValues, AppliesTheOptions) {
  // 150 zeros and a 7: the limit applies to the value, not to the number of digits.
  const std::string longSeven = std::string(150, '0') + "7";
  const OptionRow rows[] = {
      {{"-K", "2"}, [](Settings& s) { s.MAXPOPS = 2; }},
      {{"-K", "-2"}, [](Settings& s) { s.MAXPOPS = -2; }},
      {{"-K", ""}, [](Settings& s) { s.MAXPOPS = 0; }},
      {{"-K"}, [](Settings&) {}},
      {{"-K", "2-5"}, [](Settings& s) { s.MAXPOPS = 2; }},
      {{"-K", "-"}, [](Settings& s) { s.MAXPOPS = 0; }},
      {{"-K", "-2147483648"}, [](Settings& s) { s.MAXPOPS = -2147483647 - 1; }},
      {{"-K", "2", "-K", "3"}, [](Settings& s) { s.MAXPOPS = 3; }},
      {{"-o", "-X", "5"}, [](Settings& s) { s.OUTFILE = "-X"; s.EXTREMES = 5; }},
      {{"-q", "-N", "4"}, [](Settings& s) { s.NUMINDS = 4; }},
      {{"-i", "my \"data\" file", "-o", "out"},
       [](Settings& s) { s.DATAFILE = "my \"data\" file"; s.OUTFILE = "out"; }},
      {{"-L", "12", "-N", "3", "-R", "50", "-H", "0", "-X", "7"},
       [](Settings& s) { s.NUMLOCI = 12; s.NUMINDS = 3; s.MCREPS = 50; s.PHASED = 0; s.EXTREMES = 7; }},
      {{"-T", "2"}, [](Settings& s) { s.WHICHTEST = 2; }},
      {{"-T", "258"}, [](Settings& s) { s.WHICHTEST = 2; }},
      {{"-m", "-K", "2"}, [](Settings& s) { s.MAXPOPS = 2; }},
      {{"-R", longSeven}, [](Settings& s) { s.MCREPS = 7; }},
      {{"-i", std::string(300, 'd')}, [](Settings& s) { s.DATAFILE = std::string(300, 'd'); }},
  };
  for (const OptionRow& row : rows) {
    Settings actual = PresetSettings();
    const auto call = RunCaptured([&] { CommandLineValues(row.args, actual); });
    Settings expected = PresetSettings();
    row.expect(expected);
    // The rows have no names, so the printed argument list identifies a failing one.
    const std::string label = ::testing::PrintToString(row.args);
    EXPECT_FALSE(call.ended) << label;
    EXPECT_EQ(call.output, "") << label;
    EXPECT_EQ(SettingsDifferences(actual, expected), "") << label;
  }
}

// A leading minus is accepted, but a plus, a blank, a point or a letter is not. The limits are
// those of a 32-bit int: 2147483648 and -2147483649 each lie one step outside. In the last row -K
// ends the run, so the bad value of -L is never reported.
TEST(CommandLineValues, RefusesAMalformedInteger) {
  const struct {
    std::vector<std::string> args;
    // The message names the setting, not the option letter that was typed.
    const char* setting;
    std::string value;
  } rows[] = {
      {{"-K", "2a"}, "MAXPOPS", "2a"},
      {{"-N", "+5"}, "NUMINDS", "+5"},
      {{"-L", "1.5"}, "NUMLOCI", "1.5"},
      {{"-T", " 2"}, "WHICHTEST", " 2"},
      {{"-R", "99999999999"}, "MCREPS", "99999999999"},
      {{"-X", "2147483648"}, "EXTREMES", "2147483648"},
      {{"-H", "-2147483649"}, "PHASED", "-2147483649"},
      {{"-K", std::string(150, '0') + "x"}, "MAXPOPS", std::string(150, '0') + "x"},
      {{"-N", "3", "-K", "2a", "-L", "x"}, "MAXPOPS", "2a"},  // the first bad value ends the run
  };
  for (const auto& row : rows) {
    Settings settings = PresetSettings();
    const auto call = RunCaptured([&] { CommandLineValues(row.args, settings); });
    EXPECT_TRUE(call.ended) << row.value;
    EXPECT_EQ(call.status, 1) << row.value;
    EXPECT_EQ(call.output, std::string("Error in command-line data entry for ") + row.setting +
                               "\nValue input at command line is " + row.value + "\n" + kExit);
  }
}

// Runs a test body inside a scratch folder and returns to where it was.
class InScratchDir {
 public:
  // The old folder is recorded while the members are initialized, before the body changes the
  // current folder. That folder belongs to the whole process, so relative paths anywhere in it are
  // affected while the object lives.
  InScratchDir() : previous_(std::filesystem::current_path()) { std::filesystem::current_path(dir_.path()); }
  // Runs before the members are destroyed, so the process has left the scratch folder by the time
  // dir_ goes away.
  ~InScratchDir() { std::filesystem::current_path(previous_); }
  const ScratchDir& dir() const { return dir_; }

 private:
  ScratchDir dir_;
  std::filesystem::path previous_;
};

// Enough to pass both checks. It ends in a line feed, so a test can append further lines directly.
const char kCompleteMain[] =
    "#define INFILE data\n#define NUMINDS 5\n#define NUMLOCI 8\n#define LABEL 1\n#define POPDATA 0\n"
    "#define POPFLAG 0\n#define PHENOTYPE 1\n#define EXTRACOLS 0\n#define MAXPOPS 2\n";

// MCREPS is given three times and shows the order: 10 in the main file, 20 in the extra file, 30
// on the command line, and 30 remains. EXTREMES and ALPHA each stand in one file and survive the
// later steps.
TEST(GetParams, ReadsDefaultsMainExtraThenOptions) {
  InScratchDir here;
  here.dir().Write("mainparams", std::string(kCompleteMain) + "#define MCREPS 10\n#define EXTREMES 3\n");
  here.dir().Write("extraparams", "#define MCREPS 20\n#define ALPHA 2.5\n");
  const AnalysisOptions options = ParseAnalysisOptions({"-R", "30"});
  // Deliberately not preset: GetParams has to fill in the defaults itself for the comparison below
  // to hold.
  Settings settings;
  const auto call = RunCaptured([&] { GetParams(options, settings); });
  EXPECT_FALSE(call.ended);
  EXPECT_EQ(call.output, "");
  Settings expected = PresetSettings();
  expected.DATAFILE = "data";
  expected.NUMINDS = 5;
  expected.NUMLOCI = 8;
  expected.LABEL = 1;
  expected.POPDATA = 0;
  expected.POPFLAG = 0;
  expected.PHENOTYPE = 1;
  expected.EXTRACOLS = 0;
  expected.MAXPOPS = 2;
  expected.EXTREMES = 3;
  expected.ALPHA = 2.5;
  expected.MCREPS = 30;
  EXPECT_EQ(SettingsDifferences(settings, expected), "");
}

// The folder is part of each name, so the current folder does not matter. NUMINDS 6 from the extra
// file replaces the 5 of the main file.
TEST(GetParams, NamedFilesWithJoinedWordsAndFullPaths) {
  ScratchDir dir;
  dir.Write("run3 params", kCompleteMain);
  dir.Write("extra3", "#define NUMINDS 6\n");
  const std::string folder = dir.path().string() + "/";
  const AnalysisOptions options = ParseAnalysisOptions({"-m", folder + "run3", "params", "-e", folder + "extra3"});
  Settings settings;
  const auto call = RunCaptured([&] { GetParams(options, settings); });
  EXPECT_FALSE(call.ended) << call.output;
  EXPECT_EQ(settings.NUMINDS, 6);
  EXPECT_EQ(settings.DATAFILE, "data");
}

// The main file is opened first: with both files absent, just mainparams is named. In the third
// row -m has no words of its own, so the empty name is tried and reported.
TEST(GetParams, StopsOnAParameterFileThatCannotBeOpened) {
  InScratchDir here;
  const struct {
    bool mainPresent;
    std::vector<std::string> args;
    std::string output;
  } rows[] = {
      {false, {}, "Can't open the file \"mainparams\".\n"},
      {true, {}, "Can't open the file \"extraparams\".\n"},
      {true, {"-m", "-e", "mainparams"}, "Can't open the file \"\".\n"},
      {true, {"-e", "no such"}, "Can't open the file \"no such\".\n"},
      {true, {"-e", "."}, "Can't open the file \".\".\n"},  // a folder is no parameter file
  };
  for (const auto& row : rows) {
    // Clears what the previous row wrote; removing a file that is not there returns false and does
    // no harm.
    std::filesystem::remove(here.dir().path() / "mainparams");
    if (row.mainPresent) here.dir().Write("mainparams", kCompleteMain);
    const AnalysisOptions options = ParseAnalysisOptions(row.args);
    Settings settings;
    const auto call = RunCaptured([&] { GetParams(options, settings); });
    EXPECT_TRUE(call.ended) << row.output;
    EXPECT_EQ(call.status, 1);
    EXPECT_EQ(call.output, row.output + kExit);
  }
}

// Check reads the parameter files in the process that goes on: a file whose
// value ends the reading through Kill is closed all the same.
TEST(GetParams, AParameterFileThatEndsTheRunIsClosed) {
  InScratchDir here;
  here.dir().Write("mainparams", kCompleteMain);
  here.dir().Write("extraparams", "#define NUMINDS 99999999999\n");
  // Counts the open descriptors of this process through the Linux proc file system. The directory
  // being read adds one of its own, equally before and after, so the comparison is unaffected.
  const auto openFiles = [] {
    const std::filesystem::directory_iterator fds("/proc/self/fd");
    return std::distance(std::filesystem::begin(fds), std::filesystem::end(fds));
  };
  const auto before = openFiles();
  // Repeated so that a file left open on each round would raise the count by three.
  for (int round = 0; round < 3; ++round) {
    const AnalysisOptions options = ParseAnalysisOptions({});
    Settings settings;
    const auto call = RunCaptured([&] { GetParams(options, settings); });
    // Stops the test here, since the count says nothing about an ended reading if the run did not
    // end.
    ASSERT_TRUE(call.ended) << call.output;
  }
  EXPECT_EQ(openFiles(), before);
}

// Empty files open normally and set nothing, so the complaint is about the settings, not about the
// files.
TEST(GetParams, EmptyFilesReportEveryMissingSetting) {
  InScratchDir here;
  here.dir().Write("mainparams", "");
  here.dir().Write("extraparams", "");
  const AnalysisOptions options = ParseAnalysisOptions({});
  Settings settings;
  const auto call = RunCaptured([&] { GetParams(options, settings); });
  EXPECT_TRUE(call.ended);
  EXPECT_EQ(call.status, 1);
  EXPECT_EQ(call.output,
            testing_support::kEverySettingMissing + kExit);
}

}  // namespace
}  // namespace veltro

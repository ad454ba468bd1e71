// End-to-end: every command as people type it. Help and version on each,
// a mistyped long option refused before any file is touched, and the
// single-dash arguments that mean what they always meant.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "scratch.h"

namespace veltro {
namespace {

using testing_support::ProgramResult;
using testing_support::RunProgram;
using testing_support::ScratchDir;
using testing_support::ShellQuote;
using testing_support::StartShell;

const std::filesystem::path kSmall = std::filesystem::path(VELTRO_FIXTURES) / "small";

void CopySmallFixture(const ScratchDir& dir) {
  for (const char* name : {"mainparams", "extraparams", "smalldata", "smalldata_f"}) dir.CopyIn(kSmall / name, name);
}

// Every file of the folder with its bytes.
std::map<std::string, std::string> Contents(const ScratchDir& dir) {
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    files[entry.path().filename().string()] = ScratchDir::ReadFile(entry.path());
  }
  return files;
}

TEST(Commands, EachAnswersHelpAndVersionWithoutReadingTheFolder) {
  const struct {
    const char* binary;
    std::vector<std::string> command;  // the words before --help
    std::string usage;                 // how the help text begins
    std::string version;
  } commands[] = {
      {VELTRO_BINARY, {}, "Usage: veltro [options]\n", "Veltro 1.0 (September 2004)\n"},
      {VELTRO_BINARY, {"prepare"}, "Usage: veltro prepare ", "Veltro 1.0 (September 2004)\n"},
      {VELTRO_BINARY, {"check"}, "Usage: veltro check ", "Veltro 1.0 (September 2004)\n"},
      {VELTRO_BINARY, {"report"}, "Usage: veltro report ", "Veltro 1.0 (September 2004)\n"},
      {VELTRO_BINARY, {"merge"}, "Usage: veltro merge ", "Veltro 1.0 (September 2004)\n"},
      {VELTRO_SIM_BINARY, {}, "Usage: veltro-sim ", "veltro-sim 1.0\n"},
  };
  ScratchDir empty;
  for (const auto& c : commands) {
    const std::string label = std::string(c.binary) + " " + ::testing::PrintToString(c.command);
    for (const std::vector<std::string>& asked : {std::vector<std::string>{"--help"}, {"-R", "5", "--help"}}) {
      std::vector<std::string> words = c.command;
      words.insert(words.end(), asked.begin(), asked.end());
      if (c.binary == std::string(VELTRO_SIM_BINARY) && asked.size() > 1) continue;  // -R is not its option
      const ProgramResult help = RunProgram(empty.path(), c.binary, words);
      EXPECT_EQ(help.status, 0) << label;
      EXPECT_EQ(help.output.rfind(c.usage, 0), 0u) << label << "\n" << help.output;
    }
    std::vector<std::string> words = c.command;
    words.push_back("--version");
    const ProgramResult version = RunProgram(empty.path(), c.binary, words);
    EXPECT_EQ(version.status, 0) << label;
    EXPECT_EQ(version.output, c.version) << label;
  }
  EXPECT_TRUE(std::filesystem::is_empty(empty.path()));
}

// In a folder with the outputs of a run, a mistyped long option leaves every
// file as it was and names the option meant.
TEST(Commands, AnUnknownLongOptionIsRefusedBeforeAnythingIsWritten) {
  ScratchDir dir;
  CopySmallFixture(dir);
  ASSERT_EQ(RunProgram(dir.path(), VELTRO_BINARY).status, 0);
  const std::map<std::string, std::string> before = Contents(dir);
  const struct {
    std::vector<std::string> words;
    std::string output;
  } cases[] = {
      {{"--outt", "foo"},
       "veltro: unknown option --outt (the closest known option is --out)\nRun 'veltro --help' for the options.\n"},
      {{"-R", "5", "--sed=3"},
       "veltro: unknown option --sed (the closest known option is --seed)\nRun 'veltro --help' for the options.\n"},
      {{"--threads", "0"}, "veltro: option --threads needs a whole number from 1 to 4096, not \"0\"\n"
                           "Run 'veltro --help' for the options.\n"},
      {{"check", "--permutation", "9"}, "veltro check: unknown option --permutation (the closest known option is "
                                        "--permutations)\nRun 'veltro check --help' for the options.\n"},
      {{"report", "--hlep"}, "veltro report: unknown option --hlep (the closest known option is --help)\n"
                             "Run 'veltro report --help' for the options.\n"},
      {{"report", ".", "small", "extra"}, "veltro report: takes at most DIR and OUTFILE; found 3 arguments\n"
                                          "Run 'veltro report --help' for the options.\n"},
      {{"prepare", "--forse"}, "veltro prepare: unknown option --forse (the closest known option is --force)\n"
                               "Run 'veltro prepare --help' for the options.\n"},
  };
  for (const auto& c : cases) {
    const ProgramResult run = RunProgram(dir.path(), VELTRO_BINARY, c.words);
    EXPECT_EQ(run.status, 1) << ::testing::PrintToString(c.words);
    EXPECT_EQ(run.output, c.output);
    EXPECT_EQ(Contents(dir), before) << ::testing::PrintToString(c.words);
  }
}

// --out is -o; an unknown single-dash word is ignored and -h is help only as
// the first word, so each of these runs as "-o foo" does, to the byte.
TEST(Commands, OutIsTheShortOptionAndSingleDashWordsKeepTheirMeaning) {
  ScratchDir reference;
  CopySmallFixture(reference);
  const ProgramResult expected = RunProgram(reference.path(), VELTRO_BINARY, {"-o", "foo"});
  ASSERT_EQ(expected.status, 0) << expected.output;
  const std::vector<std::string> series = {"foo_acas", "foo_actr", "foo_test1", "foo_test_ctr", "foo_test2"};
  for (const std::vector<std::string>& words : std::vector<std::vector<std::string>>{
           {"--out", "foo"}, {"--out=foo"}, {"-o", "bar", "--out", "foo"}, {"-q", "-o", "foo"}, {"-o", "foo", "-h"}}) {
    ScratchDir dir;
    CopySmallFixture(dir);
    const ProgramResult run = RunProgram(dir.path(), VELTRO_BINARY, words);
    const std::string label = ::testing::PrintToString(words);
    EXPECT_EQ(run.status, 0) << label;
    EXPECT_EQ(run.output, expected.output) << label;
    for (const std::string& name : series) EXPECT_EQ(dir.Read(name), reference.Read(name)) << label << " " << name;
  }
}

// A console redirected to a file holds each line as soon as it is printed,
// not when a buffer fills or the run ends: here the line that starts the
// null data sets, while far more of them are still to come.
TEST(Commands, TheConsoleReachesAFileLineByLineWhileTheRunGoesOn) {
  ScratchDir dir;
  CopySmallFixture(dir);
  const std::string command = "cd " + ShellQuote(dir.path().string()) + " && exec " + ShellQuote(VELTRO_BINARY) +
                              " -X 100000000 >console 2>/dev/null </dev/null";
  const pid_t pid = StartShell(command);
  ASSERT_GT(pid, 0);
  const std::string line = "Generating distribution of extreme values ... \n";
  bool seen = false;
  for (int waited = 0; waited < 600 && !seen; ++waited) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    seen = dir.Read("console").find(line) != std::string::npos;
  }
  int status = 0;
  const bool running = waitpid(pid, &status, WNOHANG) == 0;
  kill(pid, SIGTERM);
  if (running) waitpid(pid, &status, 0);
  EXPECT_TRUE(seen) << dir.Read("console");
  EXPECT_TRUE(running);
}

}  // namespace
}  // namespace veltro

// The number of threads changes nothing a run writes: every file of the
// folder, the console text and the exit status are those of one thread, for
// the hand-checked fixture, its failures and simulated cohorts of every model.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "scratch.h"

namespace veltro {
namespace {

using testing_support::ProgramResult;
using testing_support::RunProgram;
using testing_support::ScratchDir;

const std::filesystem::path kSmall = std::filesystem::path(VELTRO_FIXTURES) / "small";

struct Folder {
  std::vector<std::string> simulation;  // veltro-sim options; empty: the small fixture
  std::string from, to;                 // one edit of a file of the folder
  std::string file;
  std::vector<std::string> options;     // of the analysis
};

void Prepare(const ScratchDir& dir, const Folder& folder) {
  if (folder.simulation.empty()) {
    for (const char* name : {"mainparams", "extraparams", "smalldata", "smalldata_f"}) dir.CopyIn(kSmall / name, name);
  } else {
    std::vector<std::string> args = folder.simulation;
    args.insert(args.end(), {"--out", "."});
    ASSERT_EQ(RunProgram(dir.path(), VELTRO_SIM_BINARY, args).status, 0);
  }
  if (folder.file.empty()) return;
  std::string text = dir.Read(folder.file);
  const size_t at = text.find(folder.from);
  ASSERT_NE(at, std::string::npos) << folder.from;
  dir.Write(folder.file, text.replace(at, folder.from.size(), folder.to));
}

// Everything a run leaves: its console text and status, and every file but
// the run log, which records the number of threads, the times and the folder.
std::map<std::string, std::string> Outcome(const ScratchDir& dir, const ProgramResult& run) {
  std::map<std::string, std::string> outcome{{"(console)", run.output}, {"(status)", std::to_string(run.status)}};
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    if (entry.path().extension() == ".log") continue;
    outcome[entry.path().filename().string()] = ScratchDir::ReadFile(entry.path());
  }
  return outcome;
}

std::map<std::string, std::string> RunWith(const Folder& folder, const std::vector<std::string>& threads) {
  ScratchDir dir;
  Prepare(dir, folder);
  std::vector<std::string> args = threads;
  args.insert(args.end(), folder.options.begin(), folder.options.end());
  return Outcome(dir, RunProgram(dir.path(), VELTRO_BINARY, args));
}

void ExpectSameOutcome(const std::map<std::string, std::string>& expected,
                       const std::map<std::string, std::string>& actual, const std::string& where) {
  EXPECT_EQ(actual.size(), expected.size()) << where;
  for (const auto& [name, content] : expected) {
    const auto found = actual.find(name);
    ASSERT_NE(found, actual.end()) << where << ": " << name << " missing";
    EXPECT_TRUE(found->second == content) << where << ": " << name << " differs";
  }
}

// The veltro-sim options of a small cohort, then more.
std::vector<std::string> Cohort(std::vector<std::string> more) {
  const std::vector<std::string> cohort = {"--cases", "23", "--controls", "17", "--chromosomes", "2",
                                           "--markers", "150", "--mcreps", "6", "--extremes", "3"};
  more.insert(more.begin(), cohort.begin(), cohort.end());
  return more;
}

TEST(Threads, EveryFileAndTheConsoleAreThoseOfOneThread) {
  const std::vector<std::pair<std::string, Folder>> folders = {
      {"small fixture with extremes", {{}, "", "", "", {"-R", "6", "-X", "4"}}},
      {"small fixture, cases only", {{}, "", "", "", {"-T", "1", "-X", "3"}}},
      // Allele 1 of locus 1, carried by individual 1, has frequency 0 in both populations.
      {"zero likelihood in the first scan",
       {{}, "   1   0.200 0.700\n   2   0.800 0.300", "   1   0.000 0.000\n   2   1.000 1.000", "smalldata_f", {}}},
      {"an individual that cannot be simulated", {{}, "ind2 3 1", "ind2 5 1", "smalldata", {}}},
      {"the same, met by the first null data set", {{}, "ind2 3 1", "ind2 5 1", "smalldata", {"-R", "0", "-X", "2"}}},
      {"unphased, phase mixture", {Cohort({}), "", "", "", {}}},
      {"unphased, Markov phase model", {Cohort({}), "MARKOVPHASE 0", "MARKOVPHASE 1", "mainparams", {}}},
      {"phased, missing copies", {Cohort({"--phased", "--missing-rate", "0.15"}), "", "", "", {}}},
      {"cases only", {Cohort({"--controls", "0"}), "", "", "", {}}},
      {"multi-allelic, parental samples, noisy estimates",
       {Cohort({"--multiallelic-share", "0.4", "--missing-rate", "0.1", "--parental", "3", "--estimation-noise",
              "0.05"}),
        "", "", "", {}}},
  };
  for (const auto& [name, folder] : folders) {
    const std::map<std::string, std::string> one = RunWith(folder, {"--threads", "1"});
    for (const char* threads : {"2", "3", "8"}) {
      ExpectSameOutcome(one, RunWith(folder, {"--threads", threads}), name + ", " + threads + " threads");
    }
  }
}

// With --stream counter as well, every file and the console are those of
// one thread; the log and the summary name the mode, and the null data sets
// are other draws than the default stream's.
TEST(Threads, TheCounterStreamGivesTheFilesOfOneThread) {
  const std::vector<std::string> counter = {"--stream", "counter"};
  const std::vector<std::pair<std::string, Folder>> folders = {
      {"small fixture with extremes", {{}, "", "", "", {"--stream", "counter", "-R", "6", "-X", "4"}}},
      {"an individual that cannot be simulated", {{}, "ind2 3 1", "ind2 5 1", "smalldata", counter}},
      {"unphased, Markov phase model", {Cohort({}), "MARKOVPHASE 0", "MARKOVPHASE 1", "mainparams", counter}},
      {"phased, missing copies", {Cohort({"--phased", "--missing-rate", "0.15"}), "", "", "", counter}},
      {"multi-allelic, parental samples",
       {Cohort({"--multiallelic-share", "0.4", "--parental", "3"}), "", "", "", counter}},
  };
  for (const auto& [name, folder] : folders) {
    const std::map<std::string, std::string> one = RunWith(folder, {"--threads", "1"});
    for (const char* threads : {"3", "8"}) {
      ExpectSameOutcome(one, RunWith(folder, {"--threads", threads}), name + ", " + threads + " threads");
    }
  }

  std::map<std::string, std::string> logs, extremes, summaries;
  for (const char* mode : {"mt", "counter"}) {
    ScratchDir dir;
    Prepare(dir, folders[0].second);
    ASSERT_EQ(RunProgram(dir.path(), VELTRO_BINARY, {"--stream", mode, "-R", "6", "-X", "4"}).status, 0) << mode;
    logs[mode] = dir.Read("small.log");
    extremes[mode] = dir.Read("small_extrs2");
    summaries[mode] = dir.Read("small_summary.txt");
  }
  EXPECT_NE(logs["mt"].find("\nstream\tmt\n"), std::string::npos) << logs["mt"];
  EXPECT_NE(logs["counter"].find("\nstream\tcounter\n"), std::string::npos) << logs["counter"];
  EXPECT_NE(extremes["mt"], extremes["counter"]);
  EXPECT_EQ(summaries["mt"].find("--stream"), std::string::npos) << summaries["mt"];
  const std::string seed = "Seed: 5489 (the default seed, RANDOMIZE 0), counter stream (--stream counter)\n";
  EXPECT_NE(summaries["counter"].find(seed), std::string::npos) << summaries["counter"];
}

// Under an address-space limit only a few of 64 threads' stacks can be had:
// the run goes on with the threads it could start, or with none.
TEST(Threads, ThreadsThatCannotBeStartedChangeNothing) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "sanitizer builds need more address space than the limit";
#endif
  const Folder folder{{}, "", "", "", {"-R", "5", "-X", "3"}};
  const std::map<std::string, std::string> one = RunWith(folder, {"--threads", "1"});
  for (const char* limit : {"--as=60000000", "--as=100000000"}) {
    ScratchDir dir;
    Prepare(dir, folder);
    const std::vector<std::string> args = {limit, VELTRO_BINARY, "--threads", "64", "-R", "5", "-X", "3"};
    ExpectSameOutcome(one, Outcome(dir, RunProgram(dir.path(), "prlimit", args)), limit);
  }
}

// A data file of 36 MB, so that check reads it in parts, the report digests
// it in pieces and the analysis reads it in blocks cut into parts, each part
// on a thread of its own where one can start. With a stack limit above the
// address-space limit no thread can start at all; with a smaller one only
// some can. Under either, eight threads leave what one thread leaves under
// the same limits (the memory check may refuse both alike), and the report
// of an eight-thread run is the one written without a limit.
TEST(Threads, PartsThatCannotStartOnThreadsChangeNothing) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "sanitizer builds need more address space than the limit";
#endif
  const Folder folder{{"--cases", "300", "--controls", "300", "--chromosomes", "3", "--markers", "5000", "--mcreps",
                       "2", "--extremes", "2"},
                      "", "", "", {}};
  ScratchDir reported;
  Prepare(reported, folder);
  ASSERT_EQ(RunProgram(reported.path(), VELTRO_BINARY, {"--threads", "8"}).status, 0);
  const std::map<std::string, std::string> report =
      Outcome(reported, RunProgram(reported.path(), VELTRO_BINARY, {"report"}));
  for (const std::vector<std::string>& limits :
       {std::vector<std::string>{"--stack=1000000000", "--as=900000000"},
        std::vector<std::string>{"--stack=200000000", "--as=800000000"}}) {
    const std::string where = limits[0] + " " + limits[1];
    const auto limited = [&limits](const ScratchDir& dir, std::vector<std::string> args) {
      args.insert(args.begin(), VELTRO_BINARY);
      args.insert(args.begin(), limits.begin(), limits.end());
      return RunProgram(dir.path(), "prlimit", args);
    };
    for (const std::vector<std::string>& command :
         {std::vector<std::string>{"check", "--threads"}, std::vector<std::string>{"--threads"}}) {
      std::map<std::string, std::string> outcomes[2];
      for (int one = 0; one < 2; ++one) {
        ScratchDir dir;
        Prepare(dir, folder);
        std::vector<std::string> args = command;
        args.push_back(one != 0 ? "1" : "8");
        outcomes[one] = Outcome(dir, limited(dir, args));
      }
      ExpectSameOutcome(outcomes[1], outcomes[0], where + " " + command[0]);
    }
    ExpectSameOutcome(report, Outcome(reported, limited(reported, {"report"})), where + " report");
  }
}

TEST(Threads, TheEnvironmentVariableSetsTheCountLikeTheOption) {
  const Folder folder{{}, "", "", "", {"-R", "5", "-X", "3"}};
  const std::map<std::string, std::string> one = RunWith(folder, {"--threads", "1"});
  ASSERT_EQ(setenv("VELTRO_THREADS", "3", 1), 0);
  const std::map<std::string, std::string> fromEnvironment = RunWith(folder, {});
  ASSERT_EQ(setenv("VELTRO_THREADS", "many", 1), 0);
  const std::map<std::string, std::string> refused = RunWith(folder, {});
  ASSERT_EQ(unsetenv("VELTRO_THREADS"), 0);
  ExpectSameOutcome(one, fromEnvironment, "VELTRO_THREADS=3");
  EXPECT_EQ(refused.at("(status)"), "1");
  EXPECT_NE(refused.at("(console)").find("needs a whole number from 1 to 4096, not \"many\""), std::string::npos)
      << refused.at("(console)");
}

}  // namespace
}  // namespace veltro

// End-to-end runs of the guards on what a run reads and writes: results
// files in another layout, inputs the run refuses before writing a series,
// interruption and failed writes.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "messages.h"
#include "scratch.h"

namespace veltro {
namespace {

using testing_support::ProgramResult;
using testing_support::RunProgram;
using testing_support::ScratchDir;

const std::filesystem::path kSmall = std::filesystem::path(VELTRO_FIXTURES) / "small";
const std::filesystem::path kExample = std::filesystem::path(VELTRO_EXAMPLES) / "admixed-cohort";
const std::vector<std::string> kSeries = {"small_acas",     "small_actr",   "small_test1", "small_test_ctr",
                                          "small_test2",    "small_extrs1", "small_extrs2"};

void CopyFolder(const std::filesystem::path& from, const ScratchDir& dir) {
  for (const auto& entry : std::filesystem::directory_iterator(from)) {
    dir.CopyIn(entry.path(), entry.path().filename().string());
  }
}

void Replace(const ScratchDir& dir, const std::string& file, const std::string& from, const std::string& to) {
  std::string text = dir.Read(file);
  const std::size_t at = text.find(from);
  ASSERT_NE(at, std::string::npos) << from;
  text.replace(at, from.size(), to);
  dir.Write(file, text);
}

std::vector<std::string> LeftTemporaries(const ScratchDir& dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    const std::string name = entry.path().filename().string();
    if (name.find(".tmp.") != std::string::npos) names.push_back(name);
  }
  return names;
}

// The results file in another layout that says the same: the run's console
// text and every file it writes are those of the fixture as it stands.
TEST(Guards, AResultsFileInAnotherLayoutGivesTheSameRun) {
  ScratchDir reference;
  CopyFolder(kSmall, reference);
  const ProgramResult expected = RunProgram(reference.path(), VELTRO_BINARY);
  ASSERT_EQ(expected.status, 0) << expected.output;
  struct Case {
    const char* name;
    void (*edit)(std::string&);
  };
  const Case cases[] = {
      {"rows of locus 2 sorted by code",
       [](std::string& t) {
         t.replace(t.find("   2   0.350 0.900\n   1   0.650 0.100"), 37, "   1   0.650 0.100\n   2   0.350 0.900");
       }},
      {"CR LF line ends",
       [](std::string& t) {
         for (std::size_t at = 0; (at = t.find('\n', at)) != std::string::npos; at += 2) t.insert(at, "\r");
       }},
      {"tabs in the ancestry table",
       [](std::string& t) { t.replace(t.find("  1     (0)    3 :  "), 20, "\t1\t(0)\t3\t:\t"); }},
      {"marker names on the locus lines",
       [](std::string& t) {
         for (const char* locus : {"1", "2", "3"}) {
           const std::string line = std::string("Locus ") + locus + " :";
           t.replace(t.find(line), line.size(), line + " m" + locus);
         }
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    CopyFolder(kSmall, dir);
    std::string results = dir.Read("smalldata_f");
    c.edit(results);
    dir.Write("smalldata_f", results);
    const ProgramResult run = RunProgram(dir.path(), VELTRO_BINARY);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.output, expected.output);
    for (const std::string& name : kSeries) EXPECT_EQ(dir.Read(name), reference.Read(name)) << name;
    EXPECT_EQ(dir.Read("debugdatain"), reference.Read("debugdatain"));
  }
}

// Inputs that would give meaningless numbers, or outputs that would replace
// an input: refused with status 1 before any series file is written.
TEST(Guards, RefusedRunsWriteNoSeries) {
  struct Case {
    const char* name;
    const char* file;  // edited as from -> to
    std::string from, to;
    std::vector<std::string> options;
    std::string message;
  };
  const Case cases[] = {
      {"allele code the data lacks", "smalldata_f", "   1   0.650 0.100", "   3   0.650 0.100", {},
       "Locus 2 (marker m2): the results file smalldata_f gives the allele codes 2 3, the data file smalldata has "
       "2 1; code 3 is not in the data file; code 1 is missing from the results file.\n"},
      {"marker name that differs", "smalldata_f", "Locus 3 :", "Locus 3 : m4", {},
       "Locus 3 (marker m3): the results file smalldata_f names the marker \"m4\", the data file smalldata "
       "\"m3\".\n"},
      {"proportion above 1", "smalldata_f", "0.450 0.550", "1.050 -0.050", {},
       "The estimates file \"smalldata_ests\" gives 1.05 as the ancestry proportion of individual 3, which must "
       "lie between 0 and 1.\n"},
      {"rate that is not a number", "smalldata_f", "r = 2.0000", "r = n/a", {},
       "The kinfold output file smalldata_f holds \"n/a\" as the rate (line 6), which is not a number.\n"},
      {"negative MCREPS", "mainparams", "", "", {"-R", "-1"},
       "MCREPS (bootstrap replicates per individual) must be 0 or more, not -1\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    CopyFolder(kSmall, dir);
    if (!c.from.empty()) Replace(dir, c.file, c.from, c.to);
    const ProgramResult run = RunProgram(dir.path(), VELTRO_BINARY, c.options);
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.output.find(c.message), std::string::npos) << run.output;
    for (const std::string& name : kSeries) EXPECT_FALSE(dir.Exists(name)) << name;
    EXPECT_TRUE(LeftTemporaries(dir).empty());
  }
}

TEST(Guards, AnOutputNamedLikeAnInputIsRefusedBeforeAnythingIsWritten) {
  ScratchDir dir;
  CopyFolder(kSmall, dir);
  dir.Write("x_acas", dir.Read("smalldata"));
  dir.Write("x_acas_f", dir.Read("smalldata_f"));
  const ProgramResult run = RunProgram(dir.path(), VELTRO_BINARY, {"-i", "x_acas", "-o", "x"});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.output.find("The output file \"x_acas\" is the same file as the data file \"x_acas\", which the "
                            "run would overwrite.\n" +
                            testing_support::kExitText),
            std::string::npos)
      << run.output;
  EXPECT_EQ(dir.Read("x_acas"), dir.Read("smalldata"));
  EXPECT_FALSE(dir.Exists("x_acas_ests"));
}

// The run log is tested with the other outputs before anything is written:
// a refused run leaves no log over the input it named.
TEST(Guards, ARunLogThatWouldReplaceAnInputIsNeverWritten) {
  struct Case {
    const char* name;
    void (*make)(const ScratchDir&);
    std::vector<std::string> options;
    std::string message;
  };
  const Case cases[] = {
      {"the data file named OUTFILE.log",
       [](const ScratchDir& d) {
         d.Write("study.log", d.Read("smalldata"));
         d.Write("study.log_f", d.Read("smalldata_f"));
       },
       {"-i", "study.log", "-o", "study"},
       "The output file \"study.log\" is the same file as the data file \"study.log\", which the run would "
       "overwrite.\n"},
      {"OUTFILE.log a link to the results file",
       [](const ScratchDir& d) { std::filesystem::create_symlink("smalldata_f", d.path() / "small.log"); },
       {},
       "The output file \"small.log\" is the same file as the results file \"smalldata_f\", which the run would "
       "overwrite.\n"},
      {"a refused option besides",
       [](const ScratchDir& d) {
         d.Write("study.log", d.Read("smalldata"));
         d.Write("study.log_f", d.Read("smalldata_f"));
       },
       {"-i", "study.log", "-o", "study", "-T", "1", "--permutations", "5"},
       "Option --permutations needs cases and controls (WHICHTEST 2), but WHICHTEST is 1: the permutation test "
       "compares the two groups.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    CopyFolder(kSmall, dir);
    c.make(dir);
    const ProgramResult run = RunProgram(dir.path(), VELTRO_BINARY, c.options);
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.output.find(c.message + testing_support::kExitText), std::string::npos) << run.output;
    EXPECT_EQ(dir.Read("smalldata"), ScratchDir::ReadFile(kSmall / "smalldata"));
    EXPECT_EQ(dir.Read("smalldata_f"), ScratchDir::ReadFile(kSmall / "smalldata_f"));
    if (dir.Exists("study.log")) {
      EXPECT_EQ(dir.Read("study.log"), dir.Read("smalldata"));
    }
    EXPECT_FALSE(dir.Exists("study.lock") || dir.Exists("small.lock"));
  }
}

// While one run holds its outputs' lock, a second run with the same OUTFILE
// is refused before writing anything, naming the holder; the holder's end
// frees the folder.
TEST(Guards, ASecondRunOfTheSameOutputsIsRefused) {
  ScratchDir dir;
  CopyFolder(kSmall, dir);
  dir.Write("small.log", "the first run's log\n");
  {
    const int held = open((dir.path() / "small.lock").c_str(), O_RDWR | O_CREAT, 0666);
    ASSERT_GE(held, 0);
    ASSERT_EQ(flock(held, LOCK_EX | LOCK_NB), 0);
    ASSERT_EQ(write(held, "4242\n", 5), 5);
    const ProgramResult second = RunProgram(dir.path(), VELTRO_BINARY);
    close(held);
    EXPECT_EQ(second.status, 1);
    EXPECT_NE(second.output.find("Another run (process 4242) is writing the outputs of this OUTFILE: it holds "
                                 "\"small.lock\". Wait for it to end, or give this run another OUTFILE (-o).\n" +
                                 testing_support::kExitText),
              std::string::npos)
        << second.output;
    EXPECT_EQ(dir.Read("small.log"), "the first run's log\n");
    for (const std::string& name : kSeries) EXPECT_FALSE(dir.Exists(name)) << name;
    EXPECT_FALSE(dir.Exists("smalldata_ests"));
  }
  // A lock file left by a run that ended (killed, say) holds nothing.
  const ProgramResult next = RunProgram(dir.path(), VELTRO_BINARY);
  EXPECT_EQ(next.status, 0) << next.output;
  EXPECT_FALSE(dir.Exists("small.lock"));
}

// A write that fails is reported by name, and the run ends like the
// converter's other errors; nothing is left half-written.
TEST(Guards, AFailedWriteIsNamed) {
  ScratchDir full;  // no file may grow: every write fails
  CopyFolder(kSmall, full);
  const ProgramResult limited =
      RunProgram(full.path(), "/bin/sh", {"-c", "ulimit -f 0; trap '' XFSZ; exec \"$0\"", VELTRO_BINARY});
  EXPECT_FALSE(full.Exists("smalldata_ests"));
  EXPECT_TRUE(LeftTemporaries(full).empty());
  ScratchDir linked;  // the estimates file a link to a full device
  CopyFolder(kSmall, linked);
  std::filesystem::create_symlink("/dev/full", linked.path() / "smalldata_ests");
  const ProgramResult device = RunProgram(linked.path(), VELTRO_BINARY);
  for (const ProgramResult& run : {limited, device}) {
    EXPECT_EQ(run.status, 1);
    const std::string end = "Unable to write the estimates file \"smalldata_ests\".\n";
    ASSERT_GE(run.output.size(), end.size());
    EXPECT_EQ(run.output.substr(run.output.size() - end.size()), end) << run.output;
  }
}

// Runs veltro in dir with its output in dir/console, signals it once the
// bootstrap has begun (the control series is written) and returns its wait
// status. Two threads keep the replicate buffers of the long bootstrap small
// beside the other tests running at the same time.
int InterruptedRun(const ScratchDir& dir, int signal) {
  const std::string console = (dir.path() / "console").string();
  const std::string command = "cd '" + dir.path().string() + "' && exec '" + VELTRO_BINARY +
                              "' --threads 2 -R 100000 > '" + console + "' 2>/dev/null";
  const pid_t pid = testing_support::StartShell(command);
  if (pid < 0) return -1;
  // A loaded machine may take long to get there; a run that ends by itself
  // first is returned as it ended.
  int status = 0;
  for (int waited = 0; waited < 6000 && !dir.Exists("output_actr"); ++waited) {
    if (waitpid(pid, &status, WNOHANG) == pid) return status;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  kill(pid, signal);
  waitpid(pid, &status, 0);
  return status;
}

TEST(Guards, AnInterruptedRunSaysSoAndLeavesNoPartFile) {
  for (const int signal : {SIGINT, SIGTERM}) {
    SCOPED_TRACE(signal);
    ScratchDir dir;
    CopyFolder(kExample, dir);
    dir.Write("output_test1", "from an earlier run\n");
    const int status = InterruptedRun(dir, signal);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 128 + signal);
    const std::string console = dir.Read("console");
    const std::string last = std::string("\nThe run was interrupted by ") + (signal == SIGINT ? "SIGINT" : "SIGTERM") +
                             " and did not complete.\n";
    ASSERT_GE(console.size(), last.size());
    EXPECT_EQ(console.substr(console.size() - last.size()), last);
    EXPECT_NE(console.find("Output \"output_acas\" created.\n"), std::string::npos) << "console flushed";
    EXPECT_EQ(testing_support::Numbers(dir.Read("output_actr")).size(), 450u) << "completed outputs stay";
    EXPECT_EQ(dir.Read("output_test1"), "from an earlier run\n");
    EXPECT_TRUE(LeftTemporaries(dir).empty());
  }
}

}  // namespace
}  // namespace veltro

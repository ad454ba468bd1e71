// Runs under an address-space limit (ulimit -v, as batch systems set one):
// the memory check before the data file is read is the one that counts, so
// a run it lets through has the memory to finish, report included.
#include <gtest/gtest.h>

#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "scratch.h"

namespace veltro {
namespace {

using testing_support::ProgramResult;
using testing_support::RunProgram;
using testing_support::ScratchDir;
using testing_support::ShellQuote;

const std::vector<std::string> kOptions = {"--threads", "2", "-R", "2"};

std::string LimitedCommand(const std::filesystem::path& folder, long long megabytes,
                           const std::vector<std::string>& options = kOptions) {
  std::string command = "cd " + ShellQuote(folder.string()) + " && exec prlimit --as=" +
                        std::to_string(megabytes * 1000000) + " " + ShellQuote(VELTRO_BINARY);
  for (const std::string& option : options) command += " " + option;
  return command + " 2>/dev/null </dev/null";
}

ProgramResult RunLimited(const std::filesystem::path& folder, long long megabytes,
                         const std::vector<std::string>& options = kOptions) {
  return RunProgram(folder, "/bin/sh", {"-c", LimitedCommand(folder, megabytes, options)});
}

// Whether the run gets past the memory check at this limit: it is stopped
// (as by a batch system) once it starts reading the data file.
bool PassesTheCheck(const std::filesystem::path& probe, long long megabytes,
                    const std::vector<std::string>& options = kOptions) {
  FILE* pipe = popen(("echo $$; " + LimitedCommand(probe, megabytes, options)).c_str(), "r");
  if (pipe == nullptr) return false;
  char line[4096];
  const pid_t pid = std::fgets(line, sizeof line, pipe) != nullptr ? static_cast<pid_t>(std::atol(line)) : 0;
  bool passed = false;
  while (!passed && std::fgets(line, sizeof line, pipe) != nullptr) {
    passed = std::strstr(line, "Reading data file") != nullptr;
  }
  if (passed && pid > 0) kill(pid, SIGTERM);
  pclose(pipe);
  return passed;
}

struct Cohort {
  const char* what;
  std::vector<std::string> simulation;  // options of veltro-sim
};

// In the first cohort the genotype table (6,000 individuals, 1,000 loci, two
// copies: 12 MB) dominates the run, so a check that counted it twice once
// read, or left out the threads' stacks, would let through runs that then
// fail; in the second, 20,000 loci, the report does (about 2 KB a locus). At
// the least limit the check lets through, the run must end "All done" with
// its report written. (The sanitizers reserve more address space than any
// such limit.)
TEST(AddressLimit, ARunTheCheckLetsThroughFinishes) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "sanitizer builds need more address space than the limit";
#endif
  const Cohort cohorts[] = {
      {"many individuals", {"--cases", "6000", "--controls", "0", "--markers", "1000"}},
      {"many loci", {"--cases", "100", "--controls", "100", "--markers", "20000"}},
  };
  for (const Cohort& cohort : cohorts) {
    SCOPED_TRACE(cohort.what);
    ScratchDir dir, probe;
    std::vector<std::string> simulation = {"--out", ".", "--chromosomes", "1"};
    simulation.insert(simulation.end(), cohort.simulation.begin(), cohort.simulation.end());
    const ProgramResult simulated = RunProgram(dir.path(), VELTRO_SIM_BINARY, simulation);
    ASSERT_EQ(simulated.status, 0) << simulated.output;
    for (const char* name : {"mainparams", "extraparams", "cohort_f"}) probe.CopyIn(dir.path() / name, name);
    std::filesystem::create_hard_link(dir.path() / "cohort", probe.path() / "cohort");

    // Below the address space of a process that has started, no run fits.
    long long refused = 32, passed = 544;
    ASSERT_TRUE(PassesTheCheck(probe.path(), passed));
    while (passed - refused > 1) {
      const long long middle = (refused + passed) / 2;
      (PassesTheCheck(probe.path(), middle) ? passed : refused) = middle;
    }
    // What the process has mapped when it checks varies by a few pages (a
    // thread of its own may have grown the heap first), so a run at the very
    // limit found may be refused at once; that is no fault. The fault is a
    // run let through that then fails.
    ProgramResult run = RunLimited(dir.path(), passed);
    for (int more = 1; more <= 4 && run.output.find("Reading data file") == std::string::npos; ++more) {
      run = RunLimited(dir.path(), passed + more);
    }
    EXPECT_EQ(run.status, 0) << passed << " MB\n" << run.output;
    const std::string end = "\n All done. \n";
    ASSERT_GE(run.output.size(), end.size());
    EXPECT_EQ(run.output.substr(run.output.size() - end.size()), end) << run.output;
    const std::string log = dir.Read("output.log");
    EXPECT_NE(log.find("\nstatus\t0\n"), std::string::npos) << log;
    EXPECT_EQ(log.find("report-error"), std::string::npos) << log;
    EXPECT_TRUE(dir.Exists("output_report.html"));
  }
}

// veltro multiway holds per thread a member's MCREPS replicates of every
// population (here 3,000 x 6 populations x 300 loci in doubles, 43.2 MB a
// thread, several times what the analysis holds for its one), beside the
// populations' series and the permutation test's copies of each member's
// ancestry: a check that counted the analysis's arrays alone would let
// through runs that then fail. At the least limit the check lets through,
// the run must end "All done".
TEST(AddressLimit, AMultiwayRunTheCheckLetsThroughFinishes) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "sanitizer builds need more address space than the limit";
#endif
  ScratchDir dir;
  const ProgramResult simulated =
      RunProgram(dir.path(), VELTRO_SIM_BINARY,
                 {"--ancestries", "6", "--cases", "3", "--controls", "3", "--chromosomes", "1", "--markers", "300",
                  "--vcf", "--ancestry-files", "--genetic-map", "--out", "sim"});
  ASSERT_EQ(simulated.status, 0) << simulated.output;
  const ProgramResult prepared = RunProgram(
      dir.path(), VELTRO_BINARY,
      {"prepare", "--vcf", "sim/cohort.vcf", "--pheno", "sim/cohort.pheno", "--map", "sim/cohort.map", "--q",
       "sim/cohort.Q", "--p", "sim/cohort.P", "--ancestries", "6", "--generations", "8", "--mcreps", "3000",
       "--extremes", "2", "--all-markers", "--out", "run"});
  ASSERT_EQ(prepared.status, 0) << prepared.output;
  const std::filesystem::path run = dir.path() / "run";
  const std::vector<std::string> options = {"multiway", "--threads", "2", "--permutations", "20"};
  long long refused = 32, passed = 544;
  ASSERT_TRUE(PassesTheCheck(run, passed, options));
  while (passed - refused > 1) {
    const long long middle = (refused + passed) / 2;
    (PassesTheCheck(run, middle, options) ? passed : refused) = middle;
  }
  ProgramResult result = RunLimited(run, passed, options);
  for (int more = 1; more <= 4 && result.output.find("Reading data file") == std::string::npos; ++more) {
    result = RunLimited(run, passed + more, options);
  }
  EXPECT_EQ(result.status, 0) << passed << " MB\n" << result.output;
  const std::string end = "\n All done. \n";
  ASSERT_GE(result.output.size(), end.size());
  EXPECT_EQ(result.output.substr(result.output.size() - end.size()), end) << result.output;
}

}  // namespace
}  // namespace veltro

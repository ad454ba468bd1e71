// The permutation test and the rate estimate of an analysis, on cohorts
// written by veltro-sim.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "scratch.h"

namespace veltro {
namespace {

using testing_support::Numbers;
using testing_support::ProgramResult;
using testing_support::RunProgram;
using testing_support::ScratchDir;

// Each of these is compared byte for byte between the three runs, so only files whose content is
// independent of the thread count and of the permutation option can be listed. The run log records
// the thread count and stays out.
const std::vector<std::string> kAnalysisFiles = {"cohort_ests",  "debugdatain",   "output_acas",
                                                  "output_actr",  "output_test1",  "output_test_ctr",
                                                  "output_test2", "output_extrs1", "output_extrs2"};
// The plain run has no counterpart for these, so they are compared between one and four threads
// instead.
const std::vector<std::string> kPermutationFiles = {"output_perm_z", "output_perm_p", "output_perm_gw"};

// Takes args by value, so adding the output folder leaves a shared list such as kSmallCohort as it
// was. A failed ASSERT here returns from this helper only; the calling test goes on.
void Simulate(const ScratchDir& dir, std::vector<std::string> args) {
  args.insert(args.end(), {"--out", "."});
  const ProgramResult simulated = RunProgram(dir.path(), VELTRO_SIM_BINARY, args);
  ASSERT_EQ(simulated.status, 0) << simulated.output;
}

// 2 chromosomes of 40 markers give 80 loci, the count the permutation test expects in each of its
// files. The fixed seed lets separate folders start from the same cohort.
const std::vector<std::string> kSmallCohort = {"--seed",        "4", "--cases",   "30", "--controls", "25",
                                               "--chromosomes", "2", "--markers", "40", "--mcreps",   "10",
                                               "--extremes",    "5"};

TEST(PermutationOption, LeavesTheAnalysisFilesAsTheyAreOnAnyNumberOfThreads) {
  ScratchDir plain, one, four;
  for (const ScratchDir* dir : {&plain, &one, &four}) Simulate(*dir, kSmallCohort);
  const ProgramResult base = RunProgram(plain.path(), VELTRO_BINARY, {"--threads", "1"});
  const ProgramResult permuted =
      RunProgram(one.path(), VELTRO_BINARY, {"--permutations", "200", "--threads", "1"});
  const ProgramResult threaded =
      RunProgram(four.path(), VELTRO_BINARY, {"--threads", "4", "--permutations", "200"});
  ASSERT_EQ(base.status, 0) << base.output;
  ASSERT_EQ(permuted.status, 0) << permuted.output;
  ASSERT_EQ(threaded.status, 0) << threaded.output;
  for (const std::string& name : kAnalysisFiles) {
    EXPECT_EQ(one.Read(name), plain.Read(name)) << name;
    EXPECT_EQ(four.Read(name), plain.Read(name)) << name;
  }
  for (const std::string& name : kPermutationFiles) {
    EXPECT_EQ(Numbers(one.Read(name)).size(), 80u) << name;
    EXPECT_EQ(four.Read(name), one.Read(name)) << name;
  }
  // The console is the plain run's with the permutation phase before the end.
  const std::string end = "\n All done. \n";
  const std::string head = base.output.substr(0, base.output.size() - end.size());
  EXPECT_EQ(permuted.output.substr(0, head.size()), head);
  EXPECT_EQ(permuted.output.substr(head.size()),
            "Permuting case and control labels (200 permutations) ... \n"
            "Output \"output_perm_z\" created.\nOutput \"output_perm_p\" created.\n"
            "Output \"output_perm_gw\" created.\n" +
                end);
  EXPECT_EQ(threaded.output, permuted.output);
  // p-values lie in [1 / 201, 1], and a genome-wide one is never below its
  // locus's own.
  const std::vector<double> locus = Numbers(one.Read("output_perm_p"));
  const std::vector<double> genome = Numbers(one.Read("output_perm_gw"));
  for (size_t l = 0; l < locus.size(); ++l) {
    // 1 / 201 is 0.0049751, so the bound lies just below the smallest possible p-value and leaves
    // room for rounding in the file.
    EXPECT_GE(locus[l], 0.00497) << l;
    EXPECT_LE(genome[l], 1.0) << l;
    EXPECT_GE(genome[l], locus[l]) << l;
  }
}

TEST(PermutationOption, NeedsBothGroups) {
  ScratchDir dir;
  Simulate(dir, kSmallCohort);
  // The cohort has 30 cases and 25 controls, so the refusal comes from -T 1 choosing a test
  // without controls, not from the data.
  const ProgramResult run = RunProgram(dir.path(), VELTRO_BINARY, {"-T", "1", "--permutations", "10"});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(
      run.output.find("Option --permutations needs cases and controls (WHICHTEST 2), but WHICHTEST is 1"),
      std::string::npos)
      << run.output;
  // The refusal has to come before the analysis writes its results.
  EXPECT_FALSE(dir.Exists("output_acas"));
}

struct ProfilePoint {
  double rate, logLikelihood;
};

// Reading stops at the first row that is not two numbers, so a damaged file gives a short profile,
// which the caller's size check can catch.
std::vector<ProfilePoint> ReadProfile(const ScratchDir& dir) {
  std::istringstream lines(dir.Read("output_rate.tsv"));
  std::string header;
  std::getline(lines, header);
  EXPECT_EQ(header, "rate\tlog_likelihood");
  std::vector<ProfilePoint> profile;
  for (ProfilePoint p; lines >> p.rate >> p.logLikelihood;) profile.push_back(p);
  return profile;
}

TEST(RateOption, RecoversTheSimulatedRateWithinTwentyPercent) {
  // 80 admixed individuals on 3 Morgans: for r = 6 about 160 copies x 3 M x
  // r x 2 q (1 - q) = 1400 ancestry switches, more for larger r. Over seeds
  // the estimate from such cohorts spreads by about 6% (markers 1 cM apart
  // with a frequency difference of 0.4 see only part of each switch), so 20%
  // is over three standard deviations.
  for (const char* generations : {"6", "10", "20"}) {
    SCOPED_TRACE(std::string("generations ") + generations);
    ScratchDir dir;
    Simulate(dir, {"--seed", "2", "--generations", generations, "--cases", "40", "--controls", "40",
                   "--chromosomes", "3", "--markers", "100", "--mcreps", "2"});
    const ProgramResult run = RunProgram(dir.path(), VELTRO_BINARY, {"--estimate-rate"});
    ASSERT_EQ(run.status, 0) << run.output;
    const std::vector<ProfilePoint> profile = ReadProfile(dir);
    // This also guards front() below, which needs a profile that is not empty.
    ASSERT_GE(profile.size(), 25u);
    ProfilePoint best = profile.front();
    for (const ProfilePoint& p : profile) {
      // The strict comparison keeps the earlier row when two likelihoods tie.
      if (p.logLikelihood > best.logLikelihood) best = p;
    }
    const double truth = std::stod(generations);
    // The tolerance grows with the rate: 4.8 to 7.2 for 6 generations, 16 to 24 for 20.
    EXPECT_NEAR(best.rate, truth, 0.2 * truth);
    const std::string used = "Rate used for this run: ";
    const size_t at = run.output.find(used);
    ASSERT_NE(at, std::string::npos) << run.output;
    const double printed = std::stod(run.output.substr(at + used.size()));
    EXPECT_NEAR(printed, best.rate, 6e-5);
    // The run log keeps the rate used, whole, and where it came from.
    const std::string log = "\n" + dir.Read("output.log");
    // The newline put before the log lets a record on its first line match too, while a longer key
    // that merely ends in "rate" does not.
    const size_t record = log.find("\nrate\t");
    ASSERT_NE(record, std::string::npos) << log;
    // The searched text is 6 characters long, so the value starts at record + 6. With
    // "\nrate\t6.1\testimated\n" at 0, the next newline is at 19 and the length is 19 - 0 - 6 =
    // 13, which is "6.1\testimated".
    const std::string fields = log.substr(record + 6, log.find('\n', record + 1) - record - 6);
    EXPECT_NEAR(std::stod(fields), printed, 5e-5) << fields;
    // Compares everything from the first tab on, so a further field after the source would fail.
    EXPECT_EQ(fields.substr(fields.find('\t')), "\testimated");
  }
}

}  // namespace
}  // namespace veltro

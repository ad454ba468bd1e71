// Analyses of cohorts written by veltro-sim, whose true answer is known: the
// folders run without edits, null statistics are standard normal, a strong
// disease locus is found where it was put, and the bundled example is what its
// recorded options produce.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <numeric>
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

const std::vector<std::string> kFolderFiles = {"mainparams", "extraparams", "cohort", "cohort_f", "truth"};

// Simulates a cohort with args into the scratch folder and analyses it there.
ProgramResult SimulateAndAnalyse(const ScratchDir& dir, std::vector<std::string> args) {
  args.insert(args.end(), {"--out", "."});
  const ProgramResult simulated = RunProgram(dir.path(), VELTRO_SIM_BINARY, args);
  EXPECT_EQ(simulated.status, 0) << simulated.output;
  return RunProgram(dir.path(), VELTRO_BINARY);
}

std::map<std::string, std::string> ReadTruth(const ScratchDir& dir) {
  std::map<std::string, std::string> truth;
  std::istringstream lines(dir.Read("truth"));
  for (std::string line; std::getline(lines, line);) {
    std::istringstream words(line);
    std::string key, value, rest;
    if (words >> key >> value && !(words >> rest)) truth[key] = value;
  }
  return truth;
}

struct MapPosition {
  int chromosome;   // from 1
  double morgans;   // from the chromosome's first marker
};

// Positions of the markers from the data file's distance row (its second
// line): a negative distance starts the next chromosome.
std::vector<MapPosition> ReadMap(const ScratchDir& dir) {
  std::istringstream lines(dir.Read("cohort"));
  std::string names, distances;
  std::getline(lines, names);
  std::getline(lines, distances);
  std::vector<MapPosition> map;
  for (double d : Numbers(distances)) {
    if (d < 0) map.push_back({map.empty() ? 1 : map.back().chromosome + 1, 0.0});
    else map.push_back({map.back().chromosome, map.back().morgans + d});
  }
  return map;
}

double Mean(const std::vector<double>& values) {
  return std::accumulate(values.begin(), values.end(), 0.0) / static_cast<double>(values.size());
}

double StandardDeviation(const std::vector<double>& values) {
  const double mean = Mean(values);
  double squares = 0.0;
  for (double v : values) squares += (v - mean) * (v - mean);
  return std::sqrt(squares / static_cast<double>(values.size() - 1));
}

TEST(SimulatedCohort, EveryKindOfFolderRunsWithoutAWarning) {
  const std::vector<std::string> small = {"--cases", "12", "--controls", "10", "--chromosomes", "2",
                                          "--markers", "15", "--mcreps", "3", "--extremes", "2"};
  const std::vector<std::vector<std::string>> variants = {
      {},
      {"--phased"},
      {"--controls", "0"},
      {"--multiallelic-share", "0.4", "--missing-rate", "0.1", "--parental", "3", "--estimation-noise", "0.05"},
      {"--phased", "--missing-rate", "0.2", "--risk-ratio", "1", "--admixture-mean", "0.2"},
  };
  for (const std::vector<std::string>& variant : variants) {
    ScratchDir dir;
    std::vector<std::string> args = small;
    args.insert(args.end(), variant.begin(), variant.end());
    const ProgramResult run = SimulateAndAnalyse(dir, args);
    const std::string where = testing::PrintToString(variant);
    EXPECT_EQ(run.status, 0) << where << run.output;
    EXPECT_NE(run.output.find("\n All done. \n"), std::string::npos) << where;
    std::string lower = run.output;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    EXPECT_EQ(lower.find("warning"), std::string::npos) << where << run.output;
    EXPECT_EQ(Numbers(dir.Read("output_test1")).size(), 30u) << where;
    EXPECT_EQ(Numbers(dir.Read("output_extrs1")).size(), 2u) << where;
  }
}

TEST(SimulatedCohort, NullStatisticsAreStandardNormalOverTheGenome) {
  ScratchDir dir;
  // No disease locus; 1200 loci on 50 chromosomes. At r = 40 per Morgan and
  // about 4 cM between markers, neighbouring ancestries correlate by about
  // exp(-1.7) = 0.19, so the loci are close to independent: the genome mean of
  // a statistic has a standard error of about 0.035 and its standard deviation
  // one of about 0.025. A bootstrap variance from 100 replicates is off by
  // about 14% at each locus, which inflates the spread by about 1%. The bounds
  // allow four to six standard errors.
  const ProgramResult run = SimulateAndAnalyse(
      dir, {"--seed", "11", "--cases", "60", "--controls", "60", "--chromosomes", "50", "--markers", "24",
            "--generations", "40", "--risk-ratio", "1", "--mcreps", "100"});
  ASSERT_EQ(run.status, 0) << run.output;
  for (const char* series : {"output_test1", "output_test2"}) {
    const std::vector<double> values = Numbers(dir.Read(series));
    ASSERT_EQ(values.size(), 1200u) << series;
    EXPECT_NEAR(Mean(values), 0.0, 0.15) << series;
    EXPECT_NEAR(StandardDeviation(values), 1.0, 0.15) << series;
  }
}

TEST(SimulatedCohort, StrongDiseaseLocusTopsTheCaseControlScan) {
  ScratchDir dir;
  // Four times the risk per copy of first-population ancestry, 200 cases and
  // 200 controls: the case-control statistic peaks well above the null, and
  // the peak sits within the span over which ancestry stays correlated at
  // r = 10 (1/r = 10 cM), here required within 5 cM.
  const ProgramResult run = SimulateAndAnalyse(
      dir, {"--seed", "3", "--cases", "200", "--controls", "200", "--chromosomes", "2", "--markers", "100",
            "--disease-chromosome", "2", "--disease-position", "0.37", "--risk-ratio", "4", "--mcreps", "50"});
  ASSERT_EQ(run.status, 0) << run.output;
  const std::vector<double> test2 = Numbers(dir.Read("output_test2"));
  const std::vector<MapPosition> map = ReadMap(dir);
  ASSERT_EQ(test2.size(), map.size());
  const size_t top = static_cast<size_t>(std::max_element(test2.begin(), test2.end()) - test2.begin());
  std::map<std::string, std::string> truth = ReadTruth(dir);
  EXPECT_GT(test2[top], 4.0);
  EXPECT_EQ(map[top].chromosome, std::stoi(truth["disease_chromosome"]));
  EXPECT_NEAR(map[top].morgans, std::stod(truth["disease_position"]), 0.05) << "locus " << top + 1;
}

TEST(BundledExample, IsWhatItsRecordedOptionsWrite) {
  const std::filesystem::path examples = VELTRO_EXAMPLES;
  ScratchDir dir;
  std::istringstream recorded(ScratchDir::ReadFile(examples / "admixed-cohort.args"));
  std::vector<std::string> args;
  for (std::string word; recorded >> word;) args.push_back(word);
  args.insert(args.end(), {"--out", "example"});
  ASSERT_EQ(RunProgram(dir.path(), VELTRO_SIM_BINARY, args).status, 0);
  for (const std::string& name : kFolderFiles) {
    EXPECT_EQ(dir.Read("example/" + name), ScratchDir::ReadFile(examples / "admixed-cohort" / name)) << name;
  }
}

}  // namespace
}  // namespace veltro

// `veltro multiway` end to end: on a two-population folder its first
// population is the analysis itself (every series at its printed digits) and
// its second the mirror image; on a three-population cohort with a locus
// planted for the minor ancestry it finds that locus; the files are the same
// on any number of threads.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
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

// The columns of a tab-separated table with a header, by name; "NA" reads as NaN.
std::map<std::string, std::vector<std::string>> Columns(const std::string& text) {
  std::istringstream in(text);
  std::string line;
  std::getline(in, line);
  std::vector<std::string> names;
  std::istringstream header(line);
  for (std::string name; std::getline(header, name, '\t');) names.push_back(name);
  std::map<std::string, std::vector<std::string>> columns;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string field;
    for (size_t c = 0; c < names.size() && std::getline(fields, field, '\t'); ++c) columns[names[c]].push_back(field);
  }
  return columns;
}

// The values of one population's rows of a results column.
std::vector<double> PopulationColumn(const std::map<std::string, std::vector<std::string>>& table,
                                     const std::string& column, const std::string& population) {
  std::vector<double> values;
  const std::vector<std::string>& populations = table.at("population");
  for (size_t row = 0; row < populations.size(); ++row) {
    if (populations[row] == population) values.push_back(std::strtod(table.at(column)[row].c_str(), nullptr));
  }
  return values;
}

// A value as the analysis's series files print it.
std::string SeriesText(const std::vector<double>& values) {
  std::string text;
  for (double value : values) {
    char field[64];
    std::snprintf(field, sizeof field, "%5.5f ", value);
    text += field;
  }
  return text + "\n";
}

ProgramResult Multiway(const ScratchDir& dir, const std::string& folder, const std::string& threads) {
  return RunProgram(dir.path() / folder, VELTRO_BINARY, {"multiway", "--threads", threads});
}

TEST(Multiway, TwoPopulationsGiveTheAnalysisAndItsMirrorImage) {
  ScratchDir dir;
  const ProgramResult sim = RunProgram(dir.path(), VELTRO_SIM_BINARY,
                                       {"--cases", "40", "--controls", "30", "--markers", "40", "--mcreps", "6",
                                        "--extremes", "4", "--missing-rate", "0.02", "--out", "two"});
  ASSERT_EQ(sim.status, 0) << sim.output;
  ASSERT_EQ(RunProgram(dir.path() / "two", VELTRO_BINARY, {"--threads", "2"}).status, 0);
  const ProgramResult run = Multiway(dir, "two", "3");
  ASSERT_EQ(run.status, 0) << run.output;
  const auto table = Columns(dir.Read("two/multiway_results.tsv"));
  const std::pair<const char*, const char*> series[] = {{"output_acas", "case_ancestry"},
                                                        {"output_actr", "control_ancestry"},
                                                        {"output_test1", "cases_z"},
                                                        {"output_test_ctr", "controls_z"},
                                                        {"output_test2", "casecontrol_z"}};
  for (const auto& [file, column] : series) {
    EXPECT_EQ(SeriesText(PopulationColumn(table, column, "1")), dir.Read(std::string("two/") + file)) << file;
  }
  const auto extremes = Columns(dir.Read("two/multiway_extremes.tsv"));
  for (const auto& [file, column] : {std::pair{"output_extrs1", "cases_1"}, {"output_extrs2", "casecontrol_1"}}) {
    std::vector<double> values;
    for (const std::string& text : extremes.at(column)) values.push_back(std::strtod(text.c_str(), nullptr));
    EXPECT_EQ(SeriesText(values), dir.Read(std::string("two/") + file)) << file;
  }
  // Ancestry from the second population is the rest of each copy's, so its
  // group means add to 1 with the first's and its statistics are theirs
  // with the sign turned (up to the rounding of single-precision sums).
  for (const char* column : {"case_ancestry", "control_ancestry"}) {
    const std::vector<double> first = PopulationColumn(table, column, "1");
    const std::vector<double> second = PopulationColumn(table, column, "2");
    for (size_t l = 0; l < first.size(); ++l) EXPECT_NEAR(first[l] + second[l], 1.0, 1e-5) << column << l;
  }
  for (const char* column : {"cases_z", "controls_z", "casecontrol_z"}) {
    const std::vector<double> first = PopulationColumn(table, column, "1");
    const std::vector<double> second = PopulationColumn(table, column, "2");
    for (size_t l = 0; l < first.size(); ++l) EXPECT_NEAR(first[l], -second[l], 1e-3) << column << l;
  }
}

TEST(Multiway, FindsALocusPlantedForTheMinorAncestryOfThree) {
  ScratchDir dir;
  const ProgramResult sim = RunProgram(
      dir.path(), VELTRO_SIM_BINARY,
      {"--ancestries", "3", "--ancestry-means", "0.6,0.3,0.1", "--risk-population", "3", "--risk-ratio", "3",
       "--generations", "8", "--cases", "300", "--controls", "300", "--markers", "60", "--vcf", "--ancestry-files",
       "--genetic-map", "--out", "sim"});
  ASSERT_EQ(sim.status, 0) << sim.output;
  const ProgramResult prepared = RunProgram(
      dir.path(), VELTRO_BINARY,
      {"prepare", "--vcf", "sim/cohort.vcf", "--pheno", "sim/cohort.pheno", "--map", "sim/cohort.map", "--q",
       "sim/cohort.Q", "--p", "sim/cohort.P", "--ancestries", "3", "--generations", "8", "--mcreps", "20",
       "--extremes", "60", "--all-markers", "--out", "run"});
  ASSERT_EQ(prepared.status, 0) << prepared.output;
  const ProgramResult run = Multiway(dir, "run", "4");
  ASSERT_EQ(run.status, 0) << run.output;
  // The planted locus: its marker's index, from the truth file.
  std::istringstream truth(dir.Read("sim/truth"));
  int planted = 0;
  for (std::string key; truth >> key;) {
    if (key == "nearest_marker_index") truth >> planted;
  }
  ASSERT_GT(planted, 0);
  const auto table = Columns(dir.Read("run/multiway_results.tsv"));
  for (const char* column : {"cases_z", "casecontrol_z"}) {
    const std::vector<double> z = PopulationColumn(table, column, "3");
    size_t strongest = 0;
    for (size_t l = 0; l < z.size(); ++l) strongest = std::fabs(z[l]) > std::fabs(z[strongest]) ? l : strongest;
    EXPECT_LE(std::abs(static_cast<int>(strongest) + 1 - planted), 3) << column;
    EXPECT_GT(z[strongest], 0.0) << column;  // cases carry more of the risk population's ancestry
  }
  const std::string summary = dir.Read("run/multiway_summary.txt");
  const std::string third = summary.substr(summary.find("Population 3:"));
  const size_t begin = third.find("cases-only");
  const std::string cases_line = third.substr(begin, third.find('\n', begin) - begin);
  EXPECT_NE(cases_line.find(": significant"), std::string::npos) << summary;
  // Any number of threads writes the same files.
  const std::string results = dir.Read("run/multiway_results.tsv");
  const std::string extremes = dir.Read("run/multiway_extremes.tsv");
  ASSERT_EQ(Multiway(dir, "run", "1").status, 0);
  EXPECT_EQ(dir.Read("run/multiway_results.tsv"), results);
  EXPECT_EQ(dir.Read("run/multiway_extremes.tsv"), extremes);
  EXPECT_EQ(dir.Read("run/multiway_summary.txt"), summary);
}

}  // namespace
}  // namespace veltro

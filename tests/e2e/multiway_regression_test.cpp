// `veltro multiway --regression` end to end on a three-population cohort
// with a locus planted for the minor ancestry: case status regressed on the
// minor population's dosage finds the locus, the other files are those of a
// run without the option, and a trait of pure noise gives p-values of a null.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "scratch.h"

namespace veltro {
namespace {

using testing_support::ProgramResult;
using testing_support::RunProgram;
using testing_support::ScratchDir;

struct RegressionRow {
  int population = 0, locus = 0;
  double beta = 0.0, se = 0.0, p = 0.0;
};

std::vector<RegressionRow> ReadRegressionTable(const std::string& text) {
  std::istringstream in(text);
  std::string line;
  std::getline(in, line);
  EXPECT_EQ(line, "population\tlocus\tmarker\tregression_beta\tregression_se\tregression_p");
  std::vector<RegressionRow> rows;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    RegressionRow row;
    std::string marker;
    fields >> row.population >> row.locus >> marker >> row.beta >> row.se >> row.p;
    rows.push_back(row);
  }
  return rows;
}

// veltro prepare of the cohort veltro-sim wrote into sim/, into run/, with
// the phenotype as a binary trait.
ProgramResult PrepareWithTrait(const ScratchDir& dir, std::vector<std::string> more) {
  std::vector<std::string> args = {"prepare", "--vcf", "sim/cohort.vcf", "--pheno", "sim/cohort.pheno", "--map",
                                   "sim/cohort.map", "--q", "sim/cohort.Q", "--p", "sim/cohort.P", "--generations",
                                   "8", "--mcreps", "4", "--extremes", "5", "--all-markers", "--trait", "binary",
                                   "--out", "run"};
  args.insert(args.end(), more.begin(), more.end());
  return RunProgram(dir.path(), VELTRO_BINARY, args);
}

class MultiwayRegressionRun : public testing::Test {
 protected:
  static constexpr int kLoci = 90;

  void SetUp() override {
    const ProgramResult sim = RunProgram(
        dir.path(), VELTRO_SIM_BINARY,
        {"--ancestries", "3", "--ancestry-means", "0.6,0.3,0.1", "--risk-population", "3", "--risk-ratio", "3",
         "--generations", "8", "--cases", "300", "--controls", "300", "--markers", "30", "--vcf", "--ancestry-files", "--genetic-map",
         "--out", "sim"});
    ASSERT_EQ(sim.status, 0) << sim.output;
    const ProgramResult prepared = PrepareWithTrait(dir, {"--ancestries", "3"});
    ASSERT_EQ(prepared.status, 0) << prepared.output;
  }

  ProgramResult Multiway(const std::vector<std::string>& more, const std::string& threads = "4") const {
    std::vector<std::string> args = {"multiway", "--threads", threads};
    args.insert(args.end(), more.begin(), more.end());
    return RunProgram(dir.path() / "run", VELTRO_BINARY, args);
  }

  ScratchDir dir;
};

TEST_F(MultiwayRegressionRun, CaseStatusOnTheMinorDosageFindsThePlantedLocus) {
  ASSERT_EQ(Multiway({"--out", "plain"}).status, 0);
  const ProgramResult run = Multiway({"--regression", "traits.tsv"});
  ASSERT_EQ(run.status, 0) << run.output;
  std::istringstream truth(dir.Read("sim/truth"));
  int planted = 0;
  for (std::string key; truth >> key;) {
    if (key == "nearest_marker_index") truth >> planted;
  }
  ASSERT_GT(planted, 0);
  const std::vector<RegressionRow> rows = ReadRegressionTable(dir.Read("run/multiway_regression.tsv"));
  ASSERT_EQ(rows.size(), static_cast<std::size_t>(3 * kLoci));
  const RegressionRow* strongest = nullptr;
  for (const RegressionRow& row : rows) {
    if (row.population == 3 && (strongest == nullptr || row.p < strongest->p)) strongest = &row;
  }
  ASSERT_NE(strongest, nullptr);
  EXPECT_LE(std::abs(strongest->locus - planted), 3);
  EXPECT_GT(strongest->beta, 0.0);  // cases carry more of the risk population's ancestry
  // The other files are a plain run's; the summary gains its section.
  EXPECT_EQ(dir.Read("run/multiway_results.tsv"), dir.Read("run/plain_results.tsv"));
  EXPECT_EQ(dir.Read("run/multiway_extremes.tsv"), dir.Read("run/plain_extremes.tsv"));
  std::string plain = dir.Read("run/plain_summary.txt");
  // Its lines naming the page carry each run's own prefix.
  for (std::size_t at = 0; (at = plain.find("plain_", at)) != std::string::npos; at += 9) plain.replace(at, 6, "multiway_");
  const std::string summary = dir.Read("run/multiway_summary.txt");
  ASSERT_EQ(summary.substr(0, plain.size()), plain);
  const std::string section = summary.substr(plain.size());
  EXPECT_NE(section.find("Regression of phenotype (binary trait) on each population's local dosage: 600 members"),
            std::string::npos)
      << section;
  EXPECT_NE(section.find("  population 3: strongest locus " + std::to_string(strongest->locus) + " "),
            std::string::npos)
      << section;
  // One thread writes the same table.
  const std::string table = dir.Read("run/multiway_regression.tsv");
  ASSERT_EQ(Multiway({"--regression", "traits.tsv"}, "1").status, 0);
  EXPECT_EQ(dir.Read("run/multiway_regression.tsv"), table);
}

// A quantitative trait drawn independently of everything: every
// population's p-values are those of a null, none past the Bonferroni
// threshold of the 270 tests and about 5 % below 0.05.
TEST_F(MultiwayRegressionRun, NoiseTraitGivesNullPValues) {
  std::istringstream in(dir.Read("run/traits.tsv"));
  std::string line;
  std::getline(in, line);
  std::getline(in, line);
  std::string noise = "# veltro traits: trait noise quantitative\nlabel\tIID\tnoise\n";
  std::mt19937 engine(3u);
  std::normal_distribution<double> normal(0.0, 1.0);
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string label, id;
    fields >> label >> id;
    noise += label + "\t" + id + "\t" + std::to_string(normal(engine)) + "\n";
  }
  dir.Write("run/noise.tsv", noise);
  const ProgramResult run = Multiway({"--regression", "noise.tsv"});
  ASSERT_EQ(run.status, 0) << run.output;
  const std::vector<RegressionRow> rows = ReadRegressionTable(dir.Read("run/multiway_regression.tsv"));
  ASSERT_EQ(rows.size(), static_cast<std::size_t>(3 * kLoci));
  int small = 0;
  for (const RegressionRow& row : rows) {
    EXPECT_GT(row.p, 0.05 / static_cast<double>(rows.size())) << "population " << row.population << " locus " << row.locus;
    small += row.p < 0.05 ? 1 : 0;
  }
  EXPECT_LE(small, 30);  // 5 % of 270 is 13.5; loci of a chromosome are correlated
  EXPECT_NE(dir.Read("run/multiway_summary.txt").find("  population 1: strongest locus"), std::string::npos);
}

// A traits file that does not fit the folder ends the run before any scan,
// with the reason, and writes nothing.
TEST_F(MultiwayRegressionRun, TraitsFileOfAnotherCohortIsRefused) {
  dir.Write("run/short.tsv", "# veltro traits: trait T2D binary\nlabel\tIID\tT2D\ni1\ts1\t1\n");
  const ProgramResult run = Multiway({"--regression", "short.tsv"});
  EXPECT_NE(run.status, 0);
  EXPECT_NE(run.output.find("short.tsv: 1 individuals, but the data file has 600"), std::string::npos) << run.output;
  EXPECT_EQ(run.output.find("Estimating ancestry"), std::string::npos) << run.output;
  EXPECT_FALSE(dir.Exists("run/multiway_results.tsv"));
}

// With two populations the model is the analysis's (the second
// population's proportion is one minus the first's), on dosages formed
// apart (the analysis sums the copies, the command doubles the kept mean):
// population 1 agrees with `veltro --regression` to float rounding (beta
// within 1e-5 of its se, se and p within 1e-5 relative), and
// population 2, whose dosage is 2 minus the first's, has the opposite beta.
TEST(MultiwayRegressionTwoPopulations, FirstPopulationIsTheAnalysisRegression) {
  ScratchDir dir;
  ASSERT_EQ(RunProgram(dir.path(), VELTRO_SIM_BINARY,
                       {"--cases", "100", "--controls", "100", "--markers", "20", "--vcf", "--ancestry-files",
                        "--genetic-map", "--out", "sim"})
                .status,
            0);
  const ProgramResult prepared = PrepareWithTrait(dir, {});
  ASSERT_EQ(prepared.status, 0) << prepared.output;
  ASSERT_EQ(RunProgram(dir.path() / "run", VELTRO_BINARY, {"--regression", "traits.tsv"}).status, 0);
  ASSERT_EQ(RunProgram(dir.path() / "run", VELTRO_BINARY, {"multiway", "--regression", "traits.tsv"}).status, 0);
  std::istringstream analysis(dir.Read("run/output_regression.tsv"));
  std::string line;
  std::getline(analysis, line);
  const std::vector<RegressionRow> rows = ReadRegressionTable(dir.Read("run/multiway_regression.tsv"));
  const std::size_t loci = rows.size() / 2;
  ASSERT_EQ(rows.size(), 2 * loci);
  for (std::size_t l = 0; l < loci; ++l) {
    ASSERT_TRUE(std::getline(analysis, line));
    std::istringstream fields(line);
    int locus = 0;
    double beta = 0.0, se = 0.0, z = 0.0, p = 0.0;
    fields >> locus >> beta >> se >> z >> p;
    const RegressionRow& first = rows[l];
    const RegressionRow& second = rows[loci + l];
    const std::string where = "locus " + std::to_string(l + 1);
    EXPECT_NEAR(first.beta, beta, 1e-5 * se) << where;
    EXPECT_NEAR(first.se, se, 1e-5 * se) << where;
    EXPECT_NEAR(first.p, p, 1e-5 * p) << where;
    EXPECT_NEAR(second.beta, -beta, 1e-5 * se) << where;
    EXPECT_NEAR(second.se, se, 1e-5 * se) << where;
    EXPECT_NEAR(second.p, p, 1e-5 * p) << where;
  }
}

}  // namespace
}  // namespace veltro

// The locus regression from end to end: `veltro prepare` with a trait and
// covariates writes traits.tsv and counts who is left out, `veltro
// --regression traits.tsv` adds its files and columns, and every file the
// run writes without the option stays byte for byte as it was.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "scratch.h"

namespace veltro {
namespace {

namespace fs = std::filesystem;
using testing_support::ProgramResult;
using testing_support::RunProgram;
using testing_support::ScratchDir;

const std::vector<std::string> kCohort = {"--cases", "50", "--controls", "40", "--chromosomes", "2", "--markers", "30",
                                          "--mcreps", "4", "--extremes", "5", "--plink", "--ancestry-files",
                                          "--sorted-alleles", "--out", "sim"};

std::vector<std::vector<std::string>> Rows(const std::string& text) {
  std::vector<std::vector<std::string>> rows;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    std::istringstream words(line);
    rows.emplace_back();
    for (std::string word; words >> word;) rows.back().push_back(word);
  }
  return rows;
}

// A quantitative trait and a 0/1 one from the global ancestry, a covariate,
// each missing for one sample.
void WriteTraits(const ScratchDir& dir) {
  const auto fam = Rows(dir.Read("sim/cohort.fam"));
  const auto q = Rows(dir.Read("sim/cohort.Q"));
  std::string pheno = "#FID IID LDL T2D\n", covar = "#IID age\n";
  for (std::size_t i = 0; i < fam.size(); ++i) {
    const double ancestry = std::stod(q[i][0]);
    const std::string ldl = i == 4 ? "NA" : std::to_string(ancestry + 0.1 * static_cast<double>(i % 7));
    pheno += fam[i][0] + " " + fam[i][1] + " " + ldl + " " + (i % 3 == 0 ? "1" : "0") + "\n";
    covar += fam[i][1] + " " + (i == 9 ? "NA" : std::to_string(30 + (i * 37) % 41)) + "\n";
  }
  dir.Write("pheno.txt", pheno);
  dir.Write("covar.txt", covar);
}

ProgramResult PrepareWith(const ScratchDir& dir, const std::string& out, const std::vector<std::string>& extra) {
  std::vector<std::string> args = {"prepare", "--bfile", "sim/cohort", "--q", "sim/cohort.Q", "--p", "sim/cohort.P",
                                   "--generations", "10", "--mcreps", "4", "--extremes", "5", "--out", out};
  args.insert(args.end(), extra.begin(), extra.end());
  return RunProgram(dir.path(), VELTRO_BINARY, args);
}

// The results table without its last `drop` columns.
std::string WithoutLastColumns(const std::string& text, std::size_t drop) {
  std::string kept;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    for (std::size_t d = 0; d < drop; ++d) line.erase(line.rfind('\t'));
    kept += line + "\n";
  }
  return kept;
}

TEST(RegressionRun, QuantitativeTraitWithCovariatesAddsOnlyItsOwnFiles) {
  ScratchDir dir;
  ASSERT_EQ(RunProgram(dir.path(), VELTRO_SIM_BINARY, kCohort).status, 0);
  WriteTraits(dir);
  const ProgramResult prepared =
      PrepareWith(dir, "run", {"--pheno", "pheno.txt", "--pheno-name", "LDL", "--covar", "covar.txt"});
  ASSERT_EQ(prepared.status, 0) << prepared.output;
  const std::string log = dir.Read("run/prepare.log");
  EXPECT_NE(log.find("Trait: pheno.txt, column LDL, quantitative (-9 and NA missing) (detected from the values); "
                     "1 samples without a value"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("Regression: traits.tsv; 88 samples with the trait and every covariate, 2 left out of the "
                     "regression (a missing trait or covariate)"),
            std::string::npos)
      << log;
  EXPECT_NE(prepared.output.find("89 cases, 0 controls, 1 neither"), std::string::npos) << prepared.output;
  fs::copy(dir.path() / "run", dir.path() / "plain", fs::copy_options::recursive);

  const ProgramResult plain = RunProgram(dir.path() / "plain", VELTRO_BINARY);
  ASSERT_EQ(plain.status, 0) << plain.output;
  const ProgramResult run = RunProgram(dir.path() / "run", VELTRO_BINARY,
                                       {"--regression", "traits.tsv", "--regression-permutations", "50"});
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_NE(run.output.find("Regression of LDL (quantitative trait) on local ancestry: 88 members, covariates "
                            "global ancestry, age.\n"),
            std::string::npos)
      << run.output;
  for (const char* name : {"output_acas", "output_test1", "output_extrs1"}) {
    EXPECT_EQ(dir.Read(std::string("run/") + name), dir.Read(std::string("plain/") + name)) << name;
  }
  EXPECT_FALSE(dir.Exists("plain/output_regression.tsv"));
  EXPECT_EQ(testing_support::Numbers(dir.Read("run/output_reg_extrs")).size(), 5u);
  EXPECT_EQ(testing_support::Numbers(dir.Read("run/output_reg_perm")).size(), 50u);

  const auto table = Rows(dir.Read("run/output_results.tsv"));
  const std::vector<std::string> added = {"regression_beta",  "regression_se",       "regression_z",
                                          "regression_p",     "regression_score",    "regression_firth",
                                          "regression_p_genome", "regression_p_perm_genome"};
  ASSERT_GE(table[0].size(), added.size());
  EXPECT_EQ(std::vector<std::string>(table[0].end() - 8, table[0].end()), added);
  EXPECT_EQ(WithoutLastColumns(dir.Read("run/output_results.tsv"), 8), dir.Read("plain/output_results.tsv"));

  const auto regression = Rows(dir.Read("run/output_regression.tsv"));
  ASSERT_EQ(regression.size(), 61u);
  for (std::size_t l = 1; l < regression.size(); ++l) {
    const double beta = std::stod(regression[l][1]), se = std::stod(regression[l][2]), z = std::stod(regression[l][3]);
    EXPECT_NEAR(z, beta / se, 1e-6 * std::fabs(z) + 1e-8) << l;
    EXPECT_EQ(regression[l][5], regression[l][3]);  // a quantitative trait's score is its t
    EXPECT_EQ(regression[l][6], "0");
  }
  const std::string summary = dir.Read("run/output_summary.txt");
  EXPECT_NE(summary.find("Regression of the trait on local ancestry (output_regression.tsv): 60 loci estimated"),
            std::string::npos)
      << summary;
  EXPECT_NE(summary.find("null data sets"), std::string::npos);
}

TEST(RegressionRun, ZeroOneTraitIsBinaryAndAForeignTraitsFileIsRefused) {
  ScratchDir dir;
  ASSERT_EQ(RunProgram(dir.path(), VELTRO_SIM_BINARY, kCohort).status, 0);
  WriteTraits(dir);
  const ProgramResult prepared = PrepareWith(dir, "run", {"--pheno", "pheno.txt", "--pheno-name", "T2D"});
  ASSERT_EQ(prepared.status, 0) << prepared.output;
  EXPECT_NE(dir.Read("run/prepare.log").find("column T2D, binary, coded 1 case, 0 control (-9 and NA missing) "
                                             "(detected from the values)"),
            std::string::npos);
  EXPECT_NE(prepared.output.find("30 cases, 60 controls, 0 neither"), std::string::npos) << prepared.output;
  const ProgramResult run = RunProgram(dir.path() / "run", VELTRO_BINARY, {"--regression", "traits.tsv"});
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_NE(run.output.find("Regression of T2D (binary trait) on local ancestry: 90 members"), std::string::npos);

  dir.Write("run/short.tsv", "# veltro traits: trait T2D binary\nlabel\tIID\tT2D\ni1\ts1\t1\n");
  const ProgramResult refused = RunProgram(dir.path() / "run", VELTRO_BINARY, {"--regression", "short.tsv"});
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.output.find("short.tsv: 1 individuals, but the data file has 90"), std::string::npos)
      << refused.output;
}

}  // namespace
}  // namespace veltro

// The locus regression from end to end: `veltro prepare` with a trait and
// covariates writes traits.tsv and counts who is left out, `veltro
// --regression traits.tsv` adds its files and columns, every file the run
// writes without the option stays byte for byte as it was, the regression on
// the run's own exported local ancestry (--local-ancestry) is the
// regression on its posteriors, and plink2 --glm on the same dosages agrees.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "scratch.h"
#include "wide_folder.h"

namespace veltro {
namespace {

namespace fs = std::filesystem;
using testing_support::ProgramResult;
using testing_support::RunProgram;
using testing_support::ScratchDir;

// The counts below rest on these options: 50 cases and 40 controls make 90 individuals, 2
// chromosomes of 30 markers make 60 loci, and 5 extremes are looked for in output_reg_extrs.
// Change one here and the expected messages and sizes in the tests change with it.
const std::vector<std::string> kCohort = {"--cases", "50", "--controls", "40", "--chromosomes", "2", "--markers", "30",
                                          "--mcreps", "4", "--extremes", "5", "--plink", "--ancestry-files",
                                          "--sorted-alleles", "--out", "sim"};

// Splits each line at any run of blanks or tabs, so it serves the space-separated and the
// tab-separated files alike. An empty field vanishes and shifts the later ones to the left, and a
// blank line gives an empty row. Header lines are kept as rows, so callers start at row 1 or 2.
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
  // Row i of cohort.fam and row i of cohort.Q are taken as the same individual.
  const auto fam = Rows(dir.Read("sim/cohort.fam"));
  const auto q = Rows(dir.Read("sim/cohort.Q"));
  std::string pheno = "#FID IID LDL T2D\n", covar = "#IID age\n";
  for (std::size_t i = 0; i < fam.size(); ++i) {
    const double ancestry = std::stod(q[i][0]);
    // The added 0.1 * (i % 7) keeps the trait from being an exact line in the global ancestry,
    // which is itself a covariate of the regression and would otherwise leave nothing but rounding
    // in the residuals.
    const std::string ldl = i == 4 ? "NA" : std::to_string(ancestry + 0.1 * static_cast<double>(i % 7));
    // T2D is 1 for every third sample: i = 0, 3, ..., 87 gives 30 ones and 60 zeros among 90, with
    // no missing value.
    pheno += fam[i][0] + " " + fam[i][1] + " " + ldl + " " + (i % 3 == 0 ? "1" : "0") + "\n";
    // Ages fall between 30 and 70: i = 1 gives 30 + 37 = 67, i = 2 gives 30 + 74 % 41 = 63. The
    // missing age is at sample 9 and the missing LDL at sample 4, so a regression of LDL with this
    // covariate loses two different samples.
    covar += fam[i][1] + " " + (i == 9 ? "NA" : std::to_string(30 + (i * 37) % 41)) + "\n";
  }
  dir.Write("pheno.txt", pheno);
  dir.Write("covar.txt", covar);
}

// Runs prepare inside the scratch directory on the simulated cohort, with the 4 replicates and 5
// extremes of kCohort. The result is returned unchecked, so each caller asserts the status itself.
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
    // Each pass cuts the line from its last tab on: "a\tb\tc" with drop 2 becomes "a". Every line
    // needs at least `drop` tabs, since erase throws std::out_of_range when rfind finds none.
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
  // 90 samples less the one without LDL and the one without age leave 88.
  EXPECT_NE(log.find("Regression: traits.tsv; 88 samples with the trait and every covariate, 2 left out of the "
                     "regression (a missing trait or covariate)"),
            std::string::npos)
      << log;
  // With a quantitative trait, every sample that has a value is counted as a case: 89 of 90. The
  // sample with the missing age is still among them, because covariates matter only to the
  // regression.
  EXPECT_NE(prepared.output.find("89 cases, 0 controls, 1 neither"), std::string::npos) << prepared.output;
  // The copy has to be taken before either run: both then start from the same prepared input, and
  // no output of the regression run can turn up in plain/, where its absence is checked below.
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
  // The sizes follow the options: 5 numbers for --extremes 5 and 50 for --regression-permutations
  // 50.
  EXPECT_EQ(testing_support::Numbers(dir.Read("run/output_reg_extrs")).size(), 5u);
  EXPECT_EQ(testing_support::Numbers(dir.Read("run/output_reg_perm")).size(), 50u);

  const auto table = Rows(dir.Read("run/output_results.tsv"));
  const std::vector<std::string> added = {"regression_beta",  "regression_se",       "regression_z",
                                          "regression_p",     "regression_score",    "regression_firth",
                                          "regression_p_genome", "regression_p_perm_genome"};
  // Guards the iterator arithmetic of the next line, which steps back 8 columns from the end of
  // the header.
  ASSERT_GE(table[0].size(), added.size());
  EXPECT_EQ(std::vector<std::string>(table[0].end() - 8, table[0].end()), added);
  // Once the 8 added columns are cut off, the table must equal the plain run's text exactly,
  // header included. This also shows that the new columns come last and leave the earlier ones in
  // place.
  EXPECT_EQ(WithoutLastColumns(dir.Read("run/output_results.tsv"), 8), dir.Read("plain/output_results.tsv"));

  const auto regression = Rows(dir.Read("run/output_regression.tsv"));
  // One header row and 2 * 30 loci.
  ASSERT_EQ(regression.size(), 61u);
  for (std::size_t l = 1; l < regression.size(); ++l) {
    const double beta = std::stod(regression[l][1]), se = std::stod(regression[l][2]), z = std::stod(regression[l][3]);
    // The ratio is taken from printed, hence rounded, numbers. The relative part of the tolerance
    // covers that rounding, and the 1e-8 keeps the bound above zero when z is close to 0.
    EXPECT_NEAR(z, beta / se, 1e-6 * std::fabs(z) + 1e-8) << l;
    EXPECT_EQ(regression[l][5], regression[l][3]);  // a quantitative trait's score is its t
    // Going by the order of the columns in `added`, this is the Firth mark. Firth's penalty
    // belongs here to logistic regression, so a quantitative trait has 0 at every locus.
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
  // Without --covar and with no missing T2D, all 90 samples stay in the regression.
  EXPECT_NE(run.output.find("Regression of T2D (binary trait) on local ancestry: 90 members"), std::string::npos);

  // The file is well formed and its one value is valid, so the number of individuals is what the
  // run has to object to.
  dir.Write("run/short.tsv", "# veltro traits: trait T2D binary\nlabel\tIID\tT2D\ni1\ts1\t1\n");
  const ProgramResult refused = RunProgram(dir.path() / "run", VELTRO_BINARY, {"--regression", "short.tsv"});
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.output.find("short.tsv: 1 individuals, but the data file has 90"), std::string::npos)
      << refused.output;
  // No x.vcf.gz is written by this test. The expected message is about the missing --regression,
  // so the combination of options is what gets reported, not the absent file.
  const ProgramResult alone = RunProgram(dir.path() / "run", VELTRO_BINARY, {"--local-ancestry", "x.vcf.gz"});
  EXPECT_EQ(alone.status, 1);
  EXPECT_NE(alone.output.find("Option --local-ancestry gives the dosages of the regression: it needs --regression "
                              "FILE."),
            std::string::npos)
      << alone.output;
}

// `veltro check --regression FILE` reads the traits file with the run's
// reader and matching, and so finds what the run refuses, in its words.
TEST(RegressionRun, CheckFindsWhatTheRunRefusesInTheTraitsFile) {
  ScratchDir dir;
  ASSERT_EQ(RunProgram(dir.path(), VELTRO_SIM_BINARY, kCohort).status, 0);
  WriteTraits(dir);
  ASSERT_EQ(PrepareWith(dir, "run", {"--pheno", "pheno.txt", "--pheno-name", "T2D"}).status, 0);
  const std::string traits = dir.Read("run/traits.tsv");
  const std::size_t firstRow = traits.find('\n', traits.find('\n') + 1) + 1;
  const std::string firstLabel = traits.substr(firstRow, traits.find('\t', firstRow) - firstRow);
  // Only the first label is replaced. The number of rows and all values still fit the data file,
  // which leaves the label comparison as the one thing that can fail.
  dir.Write("run/relabelled.tsv", traits.substr(0, firstRow) + "nobody" + traits.substr(traits.find('\t', firstRow)));
  dir.Write("run/short.tsv", "# veltro traits: trait T2D binary\nlabel\tIID\tT2D\ni1\ts1\t1\n");
  dir.Write("run/nonbinary.tsv", "# veltro traits: trait T2D binary\nlabel\tIID\tT2D\ni1\ts1\t2\n");
  const struct {
    const char* file;
    std::string problem;  // "": none
  } cases[] = {
      {"traits.tsv", ""},
      {"missing.tsv", "Cannot open the traits file \"missing.tsv\" of --regression."},
      {"nonbinary.tsv", "nonbinary.tsv line 3: expected a binary trait of 0, 1 or NA, found \"2\""},
      {"short.tsv", "short.tsv: 1 individuals, but the data file has 90"},
      {"relabelled.tsv", "relabelled.tsv line 3: label \"nobody\", but individual 1 of the data file is \"" +
                             firstLabel + "\""},
  };
  // Each faulty file goes through both commands. `check` must print the problem after "error:
  // --regression: " and the run must contain the same words, both with status 1. The good file is
  // only checked, since the earlier tests already run with one.
  for (const auto& c : cases) {
    const ProgramResult check = RunProgram(dir.path() / "run", VELTRO_BINARY, {"check", "--regression", c.file});
    EXPECT_EQ(check.status, c.problem.empty() ? 0 : 1) << c.file << "\n" << check.output;
    if (c.problem.empty()) continue;
    EXPECT_NE(check.output.find("error: --regression: " + c.problem), std::string::npos) << check.output;
    const ProgramResult run = RunProgram(dir.path() / "run", VELTRO_BINARY, {"--regression", c.file});
    EXPECT_EQ(run.status, 1) << c.file;
    EXPECT_NE(run.output.find(c.problem), std::string::npos) << run.output;
  }
}

// The export with every DS rounded to plink2's dosage grid (multiples of
// 1/16384, which plink2 stores exactly), so that both programs read the same
// dosages.
std::string OnPlink2Grid(const std::string& vcf) {
  std::string text;
  std::istringstream in(vcf);
  for (std::string line; std::getline(in, line);) {
    if (line[0] == '#') {
      text += line + "\n";
      continue;
    }
    std::istringstream fields(line);
    std::string field;
    // The first nine tab-separated fields of a VCF line describe the marker and the format and are
    // copied as they are. From field 9 on there is one field per sample, read as a number, so the
    // dosage must come first in it.
    for (int f = 0; std::getline(fields, field, '\t'); ++f) {
      if (f > 0) text += "\t";
      if (f < 9) {
        text += field;
        continue;
      }
      char rounded[32];
      // A dosage of 0.3 is 4915.2 steps of the grid, is rounded to 4915 and printed as
      // 0.29998779296875. Fourteen decimals write any multiple of 1/16384 = 2^-14 exactly, so
      // printing adds no second rounding.
      std::snprintf(rounded, sizeof rounded, "%.14f", std::round(std::stod(field) * 16384.0) / 16384.0);
      text += rounded;
    }
    text += "\n";
  }
  return text;
}

// Per marker ID, plink2's statistic (for ALT, the export's first-population
// dosage) and p.
std::map<std::string, std::pair<double, double>> Plink2Glm(const ScratchDir& dir, const std::string& folder,
                                                           const std::string& trait, bool binary) {
  std::vector<double> q;
  for (const auto& row : Rows(dir.Read(folder + "/genotypes_f"))) {
    // Picks the lines of six words with a parenthesis opening the second and a lone colon as the
    // fourth, and takes the first number after the colon. Other lines of the file are passed over.
    if (row.size() == 6 && row[1].front() == '(' && row[3] == ":") q.push_back(std::stod(row[4]));
  }
  const auto traits = Rows(dir.Read(folder + "/traits.tsv"));
  // Row 0 of traits.tsv is the "#" line and row 1 holds the column names, so `trait` must be one
  // of those names. Individuals start at row 2.
  std::size_t column = 0;
  while (traits[1][column] != trait) ++column;
  std::string pheno = "#IID\ty\n", covar = "#IID\tQ\tage\n";
  for (std::size_t n = 0; n + 2 < traits.size(); ++n) {
    const auto& row = traits[n + 2];
    // plink2 codes a case as 2 and a control as 1 and takes 0 as missing, so the 0/1 trait is
    // shifted up by one. NA passes through unchanged, and plink2 leaves that sample out as the
    // regression does.
    const std::string y = binary && row[column] != "NA" ? (row[column] == "1" ? "2" : "1") : row[column];
    pheno += row[1] + "\t" + y + "\n";
    char value[40];
    // Seventeen significant digits bring a double back unchanged, so both programs adjust for the
    // same ancestry. q is matched to the traits by position, and at() throws if genotypes_f gave
    // fewer values than there are individuals.
    std::snprintf(value, sizeof value, "%.17g", q.at(n));
    // Column 3 is the age, which follows the label, IID and single trait. The folder must
    // therefore have been prepared with the covariate file.
    covar += row[1] + "\t" + value + "\t" + row[3] + "\n";
  }
  dir.Write(folder + "/glm.pheno", pheno);
  dir.Write(folder + "/glm.covar", covar);
  // dosage=DS makes plink2 read the dosages from the VCF, and hide-covar drops the rows of the
  // covariates. Without it a marker would have several rows, and the later ones would overwrite
  // its entry in `results`.
  const std::string command = "cd '" + (dir.path() / folder).string() +
                              "' && plink2 --vcf grid.vcf dosage=DS --pheno glm.pheno --covar glm.covar"
                              " --glm hide-covar --out glm >/dev/null 2>&1";
  EXPECT_EQ(std::system(command.c_str()), 0);
  const auto table = Rows(dir.Read(folder + (binary ? "/glm.y.glm.logistic.hybrid" : "/glm.y.glm.linear")));
  std::map<std::string, std::size_t> at;
  for (std::size_t c = 0; c < table[0].size(); ++c) at[table[0][c]] = c;
  std::map<std::string, std::pair<double, double>> results;
  for (std::size_t r = 1; r < table.size(); ++r) {
    const auto& row = table[r];
    // plink2 reports the effect of allele A1, which may be either allele. When it is not ALT the
    // statistic changes sign, so 2.1 for REF is stored as -2.1; the two-sided p stays the same.
    const double sign = row[at["A1"]] == row[at["ALT"]] ? 1.0 : -1.0;
    results[row[at["ID"]]] = {sign * std::stod(row[at[binary ? "Z_STAT" : "T_STAT"]]), std::stod(row[at["P"]])};
  }
  return results;
}

// Within half a unit of plink2's sixth printed digit plus relative of
// max(|printed|, 1).
void ExpectAgrees(double ours, double printed, double relative, const std::string& what) {
  // For a printed 0.0123456 the floor of log10 is -2, which gives a last digit of 1e-7 and half a
  // unit of 5e-8. Zero is handled apart because its logarithm is not finite.
  const double digit = printed == 0.0 ? 0.0 : std::pow(10.0, std::floor(std::log10(std::fabs(printed))) - 5.0);
  EXPECT_NEAR(ours, printed, 0.5 * digit + relative * std::max(std::fabs(printed), 1.0)) << what;
}

// Compares three regressions of one trait: on the run's posteriors, on its exported dosages, and
// on those dosages rounded to plink2's grid. The function returns void because the skip and the
// ASSERT macros leave it by a plain return, so a calling test should do nothing after it.
void ExportAgreesWithPlink2(const std::string& trait, bool binary, double relative) {
  if (std::system("command -v plink2 >/dev/null 2>&1") != 0) GTEST_SKIP() << "plink2 is not installed";
  ScratchDir dir;
  ASSERT_EQ(RunProgram(dir.path(), VELTRO_SIM_BINARY, kCohort).status, 0);
  WriteTraits(dir);
  ASSERT_EQ(PrepareWith(dir, "run", {"--pheno", "pheno.txt", "--pheno-name", trait, "--covar", "covar.txt"}).status, 0);
  const fs::path run = dir.path() / "run";
  const std::vector<std::string> regression = {"--regression", "traits.tsv", "--regression-permutations", "20"};
  std::vector<std::string> own = regression;
  own.push_back("--write-local-ancestry");
  ASSERT_EQ(RunProgram(run, VELTRO_BINARY, own).status, 0);
  std::vector<std::string> exported = regression;
  // The separate output name keeps the files of the first run, which the next lines compare with
  // the new ones.
  exported.insert(exported.end(), {"--local-ancestry", "output_local_ancestry.vcf.gz", "-o", "exported"});
  const ProgramResult back = RunProgram(run, VELTRO_BINARY, exported);
  ASSERT_EQ(back.status, 0) << back.output;
  // Text equality, not closeness: the exported dosages must carry enough digits to reproduce every
  // printed number.
  EXPECT_EQ(dir.Read("run/exported_regression.tsv"), dir.Read("run/output_regression.tsv"));
  EXPECT_EQ(dir.Read("run/exported_reg_perm"), dir.Read("run/output_reg_perm"));
  // A run that takes its dosages from a file writes no such extremes, unlike the run on posteriors
  // in the first test, which has five.
  EXPECT_FALSE(dir.Exists("run/exported_reg_extrs"));

  ASSERT_EQ(std::system(("cd '" + run.string() + "' && zcat output_local_ancestry.vcf.gz > export.vcf").c_str()), 0);
  dir.Write("run/grid.vcf", OnPlink2Grid(dir.Read("run/export.vcf")));
  std::vector<std::string> grid = regression;
  grid.insert(grid.end(), {"--local-ancestry", "grid.vcf", "-o", "grid"});
  ASSERT_EQ(RunProgram(run, VELTRO_BINARY, grid).status, 0);
  const auto plink2 = Plink2Glm(dir, "run", trait, binary);
  const auto ours = Rows(dir.Read("run/grid_regression.tsv"));
  const auto posteriors = Rows(dir.Read("run/output_regression.tsv"));
  const auto markers = Rows(dir.Read("run/markers.tsv"));
  // The 1 is the header row of ours. As Plink2Glm keys its results by marker ID, a repeated ID or
  // a marker left out by plink2 would also show up here.
  ASSERT_EQ(plink2.size() + 1, ours.size());
  for (std::size_t l = 1; l < ours.size(); ++l) {
    // Row l of markers.tsv belongs to row l of the regression table, and its column 4 holds the ID
    // under which plink2 reports the marker.
    const auto& [z, p] = plink2.at(markers[l][4]);
    ExpectAgrees(std::stod(ours[l][3]), z, relative, "z at locus " + ours[l][0]);
    ExpectAgrees(std::stod(ours[l][4]), p, relative, "p at locus " + ours[l][0]);
    // plink2's grid moves each dosage by up to 2^-15: on 90 members a few
    // p-values move by about 1e-4 (the export itself moves none, above).
    EXPECT_NEAR(std::stod(ours[l][4]), std::stod(posteriors[l][4]), 5e-4) << "p on the grid, locus " << l;
  }
}

TEST(RegressionRun, ExportedAncestryRoundTripsAndMatchesPlink2Linear) { ExportAgreesWithPlink2("LDL", false, 1e-6); }

// The tolerance is looser than for the linear fit: logistic regression is solved by iteration, and
// two programs can stop at slightly different estimates.
TEST(RegressionRun, ExportedAncestryRoundTripsAndMatchesPlink2Logistic) { ExportAgreesWithPlink2("T2D", true, 1e-4); }

// The regression's dosages (the observed and a null data set's, 4 bytes per
// member and locus each), each thread's blocks of them in doubles and the
// permuted residuals (8 bytes per member and permutation) are counted by the
// memory check before the data file is read. 200,000 members at 200 loci:
// the run (about 90 MB) keeps 320 MB of posteriors for the regression,
// which adds 320 MB of dosages and 410 MB of blocks, and 1.6 GB more with
// 1,000 permutations.
TEST(RegressionRun, ItsDosagesAndPermutedResidualsAreCountedByTheMemoryCheck) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "sanitizer builds need more address space than the limit";
#endif
  ScratchDir dir;
  const int individuals = 200000, loci = 200;
  testing_support::WriteWideFolder(dir, individuals, loci);
  std::string traits = "# veltro traits: trait T quantitative\nlabel\tIID\tT\n";
  // The traits file is written directly, without `veltro prepare`, and has no covariates. The
  // trait runs through 0 to 6.
  for (int n = 0; n < individuals; ++n) traits += "i\ti" + std::to_string(n) + "\t" + std::to_string(n % 7) + "\n";
  dir.Write("traits.tsv", traits);
  // By the figures above, the run without permutations needs about 90 + 320 + 320 + 410 = 1140 MB:
  // too much for the limit of 800 MB, but within 1500 MB. The 1.6 GB for 1,000 permutations alone
  // exceeds the larger limit.
  const struct {
    const char* limit;
    std::vector<std::string> options;
    bool refused;
  } cases[] = {
      {"--as=800000000", {"--regression", "traits.tsv", "--regression-permutations", "0"}, true},
      {"--as=1500000000", {"--regression", "traits.tsv", "--regression-permutations", "0"}, false},
      {"--as=1500000000", {"--regression", "traits.tsv", "--regression-permutations", "1000"}, true},
  };
  for (const auto& c : cases) {
    // prlimit takes its own option first and then the program to start, so the limit must lead.
    // One thread is fixed because the blocks are counted per thread, and more threads would move
    // the sums away from the limits.
    std::vector<std::string> args = {c.limit, VELTRO_BINARY, "--threads", "1", "-N", std::to_string(individuals), "-L",
                                     std::to_string(loci)};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const ProgramResult run = RunProgram(dir.path(), "prlimit", args);
    const std::string what = std::string(c.limit) + " " + c.options.back();
    // The message must be missing exactly when a refusal is expected, which shows that the memory
    // is checked before the data file is read.
    EXPECT_EQ(run.output.find("Reading data file") == std::string::npos, c.refused) << what << "\n" << run.output;
    if (c.refused) {
      EXPECT_EQ(run.status, 1) << what;
      EXPECT_NE(run.output.find("Error in assigning memory (not enough space?)\n"), std::string::npos) << what;
    }
  }
}

}  // namespace
}  // namespace veltro

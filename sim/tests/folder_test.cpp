// End-to-end runs of the veltro-sim binary in scratch folders.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "scratch.h"

namespace veltro::sim {
namespace {

using testing_support::ProgramResult;
using testing_support::RunProgram;
using testing_support::ScratchDir;

// The files of a run with two populations and no extra outputs; the three-ancestry test expects a
// different set.
const std::vector<std::string> kFiles = {"mainparams", "extraparams", "cohort", "cohort_f", "truth"};

// Relative --out names resolve inside the scratch folder, so a run with "--out a" is read back as
// "a/cohort".
ProgramResult Sim(const ScratchDir& dir, std::vector<std::string> args) {
  return RunProgram(dir.path(), VELTRO_SIM_BINARY, args);
}

// A small cohort, 35 individuals and 3 x 30 markers, that still switches on multiallelic markers,
// missing genotypes, noise and parental individuals, so comparisons between runs cover those draws
// too. It sets neither --out nor --seed; a test adds --out, and the seed stays 1 unless given.
const std::vector<std::string> kSmall = {"--cases", "20", "--controls", "15", "--markers", "30",
                                         "--multiallelic-share", "0.3", "--missing-rate", "0.05",
                                         "--estimation-noise", "0.02", "--parental", "2"};

// Takes args by value, so the shared kSmall list is copied and not extended.
std::vector<std::string> With(std::vector<std::string> args, const std::vector<std::string>& more) {
  args.insert(args.end(), more.begin(), more.end());
  return args;
}

TEST(SimFolder, SameSeedGivesByteIdenticalFolders) {
  ScratchDir dir;
  ASSERT_EQ(Sim(dir, With(kSmall, {"--out", "a", "--seed", "7"})).status, 0);
  // Swapping the two options and changing the folder name must leave the bytes alone, so neither
  // may leak into the files.
  ASSERT_EQ(Sim(dir, With(kSmall, {"--seed", "7", "--out", "b"})).status, 0);
  ASSERT_EQ(Sim(dir, With(kSmall, {"--out", "c", "--seed", "8"})).status, 0);
  for (const std::string& name : kFiles) {
    const std::string a = dir.Read("a/" + name);
    // Two empty strings would compare equal, so content is required first.
    ASSERT_FALSE(a.empty()) << name;
    EXPECT_EQ(a, dir.Read("b/" + name)) << name;
  }
  // Without this check a program that ignored --seed would pass.
  EXPECT_NE(dir.Read("a/cohort"), dir.Read("c/cohort"));
}

TEST(SimFolder, ExistingFilesAreKeptUnlessForced) {
  ScratchDir dir;
  ASSERT_EQ(Sim(dir, With(kSmall, {"--out", "run"})).status, 0);
  const std::string original = dir.Read("run/cohort");
  // A marker text that the simulator would not write shows whether truth was touched.
  dir.Write("run/truth", "mine\n");

  // The other seed matters: a refused run that had still rewritten cohort would change its bytes
  // and fail the comparison with original.
  const ProgramResult refused = Sim(dir, With(kSmall, {"--out", "run", "--seed", "2"}));
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.output.find("run/mainparams already exists; use --force to overwrite"), std::string::npos)
      << refused.output;
  EXPECT_EQ(dir.Read("run/truth"), "mine\n");
  EXPECT_EQ(dir.Read("run/cohort"), original);

  // One existing file of the five is enough to refuse.
  ASSERT_EQ(Sim(dir, With(kSmall, {"--out", "lone"})).status, 0);
  // Leaves truth, the last name in kFiles, as the sole obstacle. A program that checked each file
  // just before writing it would already have created cohort by then, which the check below would
  // catch.
  for (const char* name : {"mainparams", "extraparams", "cohort", "cohort_f"}) {
    std::filesystem::remove(dir.path() / "lone" / name);
  }
  EXPECT_EQ(Sim(dir, With(kSmall, {"--out", "lone"})).status, 1);
  EXPECT_FALSE(dir.Exists("lone/cohort"));

  // The first run's options and default seed again, so cohort must come back identical while the
  // marker in truth is replaced.
  ASSERT_EQ(Sim(dir, With(kSmall, {"--out", "run", "--force"})).status, 0);
  EXPECT_EQ(dir.Read("run/cohort"), original);
  EXPECT_NE(dir.Read("run/truth"), "mine\n");
}

TEST(SimFolder, BadOptionsAndUnwritableFoldersStopWithStatusOne) {
  ScratchDir dir;
  dir.Write("plain", "a file, not a folder\n");
  // The expected text is searched for as a substring, so an entry may hold a whole message or just
  // its telling part.
  struct Case {
    std::vector<std::string> args;
    std::string expected;
  };
  // Position 2 is off the map because chromosomes are 1 Morgan long by default. The last two
  // entries use the regular file written above, once as the target itself and once as its parent.
  const std::vector<Case> cases = {
      {{"--out", "x", "--controls", "-3"}, "veltro-sim: --controls must not be negative (got -3)\n"},
      {{"--out", "x", "--admixture-mean", "1.5"}, "--admixture-mean must lie in [0, 1]"},
      {{"--out", "x", "--disease-position", "2"}, "is off the map"},
      {{"--out", "plain"}, "cannot write into plain: it exists and is not a folder"},
      {{"--out", "plain/sub"}, "cannot create the folder plain/sub"},
  };
  for (const Case& c : cases) {
    const ProgramResult result = Sim(dir, c.args);
    EXPECT_EQ(result.status, 1) << c.expected;
    EXPECT_NE(result.output.find(c.expected), std::string::npos) << result.output;
    EXPECT_NE(result.output.find("--help"), std::string::npos);
  }
  EXPECT_FALSE(dir.Exists("x"));  // nothing is created before the options pass

  const ProgramResult help = Sim(dir, {"--help"});
  EXPECT_EQ(help.status, 0);
  // Searching backwards from position 0 can match only at the start, so the usage text must open
  // the output.
  EXPECT_EQ(help.output.rfind("Usage: veltro-sim --out DIR", 0), 0u);
}

TEST(SimFolder, DefaultsAloneWriteEveryFile) {
  ScratchDir dir;
  // Neither nested nor example exists yet, so the run has to create both levels.
  const ProgramResult result = Sim(dir, {"--out", "nested/example"});
  ASSERT_EQ(result.status, 0) << result.output;
  for (const std::string& name : kFiles) EXPECT_TRUE(dir.Exists("nested/example/" + name)) << name;
  EXPECT_NE(result.output.find("400 individuals (200 cases, 200 controls"), std::string::npos) << result.output;
  // Three chromosomes with 100 markers each, from the defaults.
  EXPECT_NE(result.output.find("300 markers"), std::string::npos);
}

// Three ancestries: only prepare's inputs are written; the proportions are
// Dirichlet around the means asked for (each mean's standard error is
// sqrt(m (1 - m) / (C + 1) / N), under 0.006 here), and each marker's
// allele frequency in the cohort is the proportions' mix of the .P's
// (standard error sqrt(f (1 - f) / 2N), under 0.02 here).
TEST(SimFolder, ThreeAncestriesWriteThePrepareInputsOfTheirModel) {
  ScratchDir dir;
  // Risk ratio 1 removes the link between ancestry and disease, so choosing cases does not pull
  // the mean proportions away from 0.6, 0.3 and 0.1.
  const std::vector<std::string> args = {"--ancestries", "3", "--ancestry-means", "0.6,0.3,0.1", "--cases", "200",
                                         "--controls", "200", "--markers", "50", "--risk-ratio", "1", "--vcf",
                                         "--ancestry-files", "--genetic-map"};
  ASSERT_EQ(Sim(dir, With(args, {"--out", "a"})).status, 0);
  ASSERT_EQ(Sim(dir, With(args, {"--out", "b"})).status, 0);
  std::set<std::string> written;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path() / "a")) {
    written.insert(entry.path().filename().string());
    EXPECT_EQ(dir.Read("a/" + entry.path().filename().string()), dir.Read("b/" + entry.path().filename().string()));
  }
  // Comparing whole sets also fails on an unexpected file, such as mainparams or cohort.
  EXPECT_EQ(written, (std::set<std::string>{"cohort.P", "cohort.Q", "cohort.map", "cohort.pheno", "cohort.vcf",
                                            "truth"}));
  std::istringstream q(dir.Read("a/cohort.Q"));
  std::vector<double> mean(3, 0.0);
  int rows = 0;
  // Until it is divided by rows, mean holds column sums over the individuals.
  for (std::string line; std::getline(q, line); ++rows) {
    std::istringstream values(line);
    double sum = 0.0;
    for (double& m : mean) {
      double value = 0.0;
      values >> value;
      m += value;
      sum += value;
    }
    EXPECT_NEAR(sum, 1.0, 1e-9) << line;
  }
  ASSERT_EQ(rows, 400);
  const double expected[3] = {0.6, 0.3, 0.1};
  // For 0.6 the standard error is sqrt(0.24 / 21 / 400), about 0.0053, so the tolerance is more
  // than four of them.
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(mean[static_cast<size_t>(k)] / rows, expected[k], 0.025) << k;
  std::istringstream p(dir.Read("a/cohort.P"));
  std::istringstream vcf(dir.Read("a/cohort.vcf"));
  std::string record;
  // Stops with the column header in record, so the next read yields the first marker.
  while (std::getline(vcf, record) && record.rfind("#CHROM", 0) != 0) {
  }
  int markers = 0;
  // Row i of the .P file is paired with record i of the VCF. The loop ends with the shorter file,
  // which is why the count is checked afterwards.
  for (std::string frequencies; std::getline(p, frequencies) && std::getline(vcf, record); ++markers) {
    std::istringstream f(frequencies);
    double mixed = 0.0;
    for (int k = 0; k < 3; ++k) {
      double value = 0.0;
      f >> value;
      // Frequencies 0.2, 0.5 and 0.9 with means 0.6, 0.3 and 0.1 would mix to 0.12 + 0.15 + 0.09 =
      // 0.36.
      mixed += mean[static_cast<size_t>(k)] / rows * value;
    }
    long long alt = 0, copies = 0;
    // The first tab after GT precedes the first individual's genotype, and each later tab precedes
    // the next. In a field such as 0/1 the alleles sit one and three characters past the tab.
    // Markers have two alleles and no genotype is missing by default, so counting the character 1
    // is enough.
    for (size_t at = record.find("\t", record.find("GT")); at != std::string::npos; at = record.find('\t', at + 1)) {
      alt += (record[at + 1] == '1') + (record[at + 3] == '1');
      copies += 2;
    }
    EXPECT_NEAR(static_cast<double>(alt) / static_cast<double>(copies), mixed, 0.08) << record.substr(0, 30);
  }
  EXPECT_EQ(markers, 150);
}

}  // namespace
}  // namespace veltro::sim

// End-to-end runs of the veltro-sim binary in scratch folders.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scratch.h"

namespace veltro::sim {
namespace {

using testing_support::ProgramResult;
using testing_support::RunProgram;
using testing_support::ScratchDir;

// The five names a run writes when no extra format option is given; the tests loop over them to
// compare contents or existence.
const std::vector<std::string> kFiles = {"mainparams", "extraparams", "cohort", "cohort_f", "truth"};

ProgramResult Sim(const ScratchDir& dir, std::vector<std::string> args) {
  return RunProgram(dir.path(), VELTRO_SIM_BINARY, args);
}

// Small enough to run many times, yet with missing alleles, multiallelic markers, noise and
// parental individuals switched on. It sets no --seed, so runs that add none share the default
// seed.
const std::vector<std::string> kSmall = {"--cases", "20", "--controls", "15", "--markers", "30",
                                         "--multiallelic-share", "0.3", "--missing-rate", "0.05",
                                         "--estimation-noise", "0.02", "--parental", "2"};

// Takes args by value, so the shared kSmall stays unchanged when a test appends its own options.
std::vector<std::string> With(std::vector<std::string> args, const std::vector<std::string>& more) {
  args.insert(args.end(), more.begin(), more.end());
  return args;
}

TEST(SimFolder, SameSeedGivesByteIdenticalFolders) {
  ScratchDir dir;
  ASSERT_EQ(Sim(dir, With(kSmall, {"--out", "a", "--seed", "7"})).status, 0);
  // The options stand in another order and the folder has another name; neither may leak into the
  // files, so truth ends its command with a literal "--out DIR".
  ASSERT_EQ(Sim(dir, With(kSmall, {"--seed", "7", "--out", "b"})).status, 0);
  ASSERT_EQ(Sim(dir, With(kSmall, {"--out", "c", "--seed", "8"})).status, 0);
  for (const std::string& name : kFiles) {
    const std::string a = dir.Read("a/" + name);
    // Two empty texts would compare equal, so emptiness is ruled out before the comparison.
    ASSERT_FALSE(a.empty()) << name;
    EXPECT_EQ(a, dir.Read("b/" + name)) << name;
  }
  EXPECT_NE(dir.Read("a/cohort"), dir.Read("c/cohort"));
}

TEST(SimFolder, ExistingFilesAreKeptUnlessForced) {
  ScratchDir dir;
  ASSERT_EQ(Sim(dir, With(kSmall, {"--out", "run"})).status, 0);
  const std::string original = dir.Read("run/cohort");
  // A text the simulator would not write, so a later read shows whether truth was replaced.
  dir.Write("run/truth", "mine\n");

  // Seed 2 would produce another cohort; finding the original cohort afterwards shows that the
  // refusal came before any writing.
  const ProgramResult refused = Sim(dir, With(kSmall, {"--out", "run", "--seed", "2"}));
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.output.find("run/mainparams already exists; use --force to overwrite"), std::string::npos)
      << refused.output;
  EXPECT_EQ(dir.Read("run/truth"), "mine\n");
  EXPECT_EQ(dir.Read("run/cohort"), original);

  // One existing file of the five is enough to refuse.
  ASSERT_EQ(Sim(dir, With(kSmall, {"--out", "lone"})).status, 0);
  // Leaves only truth, the last of the five names in checking order, so the refusal must come from
  // looking beyond the first name.
  for (const char* name : {"mainparams", "extraparams", "cohort", "cohort_f"}) {
    std::filesystem::remove(dir.path() / "lone" / name);
  }
  EXPECT_EQ(Sim(dir, With(kSmall, {"--out", "lone"})).status, 1);
  EXPECT_FALSE(dir.Exists("lone/cohort"));

  ASSERT_EQ(Sim(dir, With(kSmall, {"--out", "run", "--force"})).status, 0);
  // The forced run uses the same default seed as the first one, so cohort comes back identical
  // while the planted truth text is gone.
  EXPECT_EQ(dir.Read("run/cohort"), original);
  EXPECT_NE(dir.Read("run/truth"), "mine\n");
}

TEST(SimFolder, BadOptionsAndUnwritableFoldersStopWithStatusOne) {
  ScratchDir dir;
  // Serves twice below: as the output folder itself, and as the parent in plain/sub, where
  // creating the folder has to fail.
  dir.Write("plain", "a file, not a folder\n");
  struct Case {
    std::vector<std::string> args;
    std::string expected;
  };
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
  EXPECT_EQ(help.output.rfind("Usage: veltro-sim --out DIR", 0), 0u);
}

TEST(SimFolder, DefaultsAloneWriteEveryFile) {
  ScratchDir dir;
  const ProgramResult result = Sim(dir, {"--out", "nested/example"});
  ASSERT_EQ(result.status, 0) << result.output;
  for (const std::string& name : kFiles) EXPECT_TRUE(dir.Exists("nested/example/" + name)) << name;
  // The defaults give 200 + 200 = 400 individuals and 3 chromosomes of 100 markers, hence 300.
  EXPECT_NE(result.output.find("400 individuals (200 cases, 200 controls"), std::string::npos) << result.output;
  EXPECT_NE(result.output.find("300 markers"), std::string::npos);
}

}  // namespace
}  // namespace veltro::sim

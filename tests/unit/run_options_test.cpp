#include "config/run_options.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "console.h"

namespace veltro {
namespace {

using testing_support::RunCaptured;

// An argv that TakeRunOptions may rewrite, with the words it keeps.
struct Arguments {
  explicit Arguments(std::vector<std::string> words) : words_(std::move(words)) {
    for (std::string& word : words_) pointers_.push_back(word.data());
    pointers_.push_back(nullptr);
  }
  int argc() const { return static_cast<int>(words_.size()); }
  char** argv() { return pointers_.data(); }
  std::vector<std::string> Kept(int argc) const {
    return std::vector<std::string>(pointers_.begin(), pointers_.begin() + argc);
  }

 private:
  std::vector<std::string> words_;
  std::vector<char*> pointers_;
};

TEST(RunOptions, LongOptionsAreTakenOutAndTheRestKeepsItsOrder) {
  unsetenv("VELTRO_THREADS");
  Arguments args({"veltro", "-R", "5", "--threads", "3", "-o", "out", "--other"});
  int argc = args.argc();
  const RunOptions options = TakeRunOptions(argc, args.argv());
  EXPECT_EQ(options.threads, 3);
  EXPECT_EQ(args.Kept(argc), (std::vector<std::string>{"veltro", "-R", "5", "-o", "out", "--other"}));
  EXPECT_EQ(args.argv()[argc], nullptr);
}

TEST(RunOptions, StatisticsOptionsAndASwitchWithoutValue) {
  unsetenv("VELTRO_THREADS");
  Arguments args(
      {"veltro", "--estimate-rate", "-R", "5", "--permutations", "999", "--write-local-ancestry",
       "--permutation-seed", "4294967295"});
  int argc = args.argc();
  const RunOptions options = TakeRunOptions(argc, args.argv());
  EXPECT_TRUE(options.estimateRate);
  EXPECT_TRUE(options.writeLocalAncestry);
  EXPECT_EQ(options.permutations, 999);
  EXPECT_EQ(options.permutationSeed, 4294967295u);
  EXPECT_EQ(args.Kept(argc), (std::vector<std::string>{"veltro", "-R", "5"}));

  Arguments plain({"veltro"});
  argc = plain.argc();
  const RunOptions none = TakeRunOptions(argc, plain.argv());
  EXPECT_FALSE(none.estimateRate);
  EXPECT_FALSE(none.writeLocalAncestry);
  EXPECT_EQ(none.permutations, 0);
  EXPECT_EQ(none.permutationSeed, 1u);
}

TEST(RunOptions, SeedIsTakenOverItsWholeRangeAndOnlyWhenGiven) {
  unsetenv("VELTRO_THREADS");
  for (const char* seed : {"0", "4294967295"}) {
    Arguments args({"veltro", "--seed", seed, "-X", "3"});
    int argc = args.argc();
    const RunOptions options = TakeRunOptions(argc, args.argv());
    EXPECT_TRUE(options.hasSeed);
    EXPECT_EQ(options.seed, std::stoul(seed));
    EXPECT_EQ(args.Kept(argc), (std::vector<std::string>{"veltro", "-X", "3"}));
  }
  Arguments plain({"veltro"});
  int argc = plain.argc();
  EXPECT_FALSE(TakeRunOptions(argc, plain.argv()).hasSeed);
}

TEST(RunOptions, EnvironmentGivesTheThreadsAndTheOptionWins) {
  setenv("VELTRO_THREADS", "2", 1);
  Arguments plain({"veltro"});
  int argc = plain.argc();
  EXPECT_EQ(TakeRunOptions(argc, plain.argv()).threads, 2);
  Arguments given({"veltro", "--threads", "4"});
  argc = given.argc();
  EXPECT_EQ(TakeRunOptions(argc, given.argv()).threads, 4);
  unsetenv("VELTRO_THREADS");
}

TEST(RunOptions, BadValuesAreRefusedWithTheOptionNamed) {
  unsetenv("VELTRO_THREADS");
  const struct {
    std::vector<std::string> words;
    std::string message;
  } cases[] = {
      {{"veltro", "--threads"}, "Option --threads needs a whole number, not \"\".\n"},
      {{"veltro", "--threads", "0"}, "Option --threads needs a whole number from 1 to 4096, not \"0\".\n"},
      {{"veltro", "--threads", "2x"}, "Option --threads needs a whole number from 1 to 4096, not \"2x\".\n"},
      {{"veltro", "--threads", "99999999999999999999"},
       "Option --threads needs a whole number from 1 to 4096, not \"99999999999999999999\".\n"},
      {{"veltro", "--permutations", "0"},
       "Option --permutations needs a whole number from 1 to 100000000, not \"0\".\n"},
      {{"veltro", "--permutation-seed", "-1"},
       "Option --permutation-seed needs a whole number from 0 to 4294967295, not \"-1\".\n"},
      {{"veltro", "--seed", "4294967296"},
       "Option --seed needs a whole number from 0 to 4294967295, not \"4294967296\".\n"},
  };
  for (const auto& c : cases) {
    Arguments args(c.words);
    int argc = args.argc();
    const auto result = RunCaptured([&] { TakeRunOptions(argc, args.argv()); });
    EXPECT_TRUE(result.ended);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.output, c.message + "\nExiting the program due to error(s) listed above.\n\n");
  }
}

}  // namespace
}  // namespace veltro

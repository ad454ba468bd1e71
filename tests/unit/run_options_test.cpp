/*
 * Checks how a command line is split between the long options and the older short ones.
 * TakeRunOptions returns the long options' values and edits the word list in place, so most tests
 * look at both the result and the words left over; ParseAnalysisOptions then reads the parameter
 * file names from such a remainder. The VELTRO_THREADS environment variable is shared by the whole
 * process, so each test clears or sets it before parsing, and a new test should do the same.
 */
#include "config/run_options.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "config/analysis_options.h"

namespace veltro {
namespace {

using Words = std::vector<std::string>;

// The message of the UsageError that words give, or "" when none.
std::string Refusal(Words words) {
  // The list is taken by value because parsing edits it. Only UsageError is turned into text; an
  // exception of another type escapes and fails the test.
  try {
    TakeRunOptions(words);
  } catch (const UsageError& error) {
    return error.what();
  }
  return "";
}

TEST(RunOptions, LongOptionsAreTakenOutAndTheRestKeepsItsOrder) {
  unsetenv("VELTRO_THREADS");
  // Both spellings are covered, the value as the next word and the value after "=". The words
  // removed lie between short options, so a wrong count of removed words would show in the
  // remainder.
  Words words = {"-R", "5", "--threads", "3", "-o", "out", "-q", "--seed=7"};
  const RunOptions options = TakeRunOptions(words);
  EXPECT_EQ(options.threads, 3);
  EXPECT_TRUE(options.hasSeed);
  EXPECT_EQ(options.seed, 7u);
  EXPECT_EQ(words, (Words{"-R", "5", "-o", "out", "-q"}));
}

TEST(RunOptions, StatisticsOptionsAndASwitchWithoutValue) {
  unsetenv("VELTRO_THREADS");
  // "-R" directly follows --estimate-rate, so a switch that took the next word as its value would
  // lose it from the remainder.
  Words words = {"--estimate-rate",      "-R", "5", "--permutations", "999", "--write-local-ancestry",
                 "--permutation-seed", "4294967295"};
  const RunOptions options = TakeRunOptions(words);
  EXPECT_TRUE(options.estimateRate);
  EXPECT_TRUE(options.writeLocalAncestry);
  EXPECT_EQ(options.permutations, 999);
  EXPECT_EQ(options.permutationSeed, 4294967295u);
  EXPECT_EQ(words, (Words{"-R", "5"}));

  Words plain;
  const RunOptions none = TakeRunOptions(plain);
  EXPECT_FALSE(none.estimateRate);
  EXPECT_FALSE(none.hasSeed);
  EXPECT_FALSE(none.writeLocalAncestry);
  // 0 can only mean that no permutations were asked for, since --permutations itself refuses 0.
  EXPECT_EQ(none.permutations, 0);
  EXPECT_EQ(none.permutationSeed, 1u);
}

TEST(RunOptions, SeedIsTakenOverItsWholeRange) {
  unsetenv("VELTRO_THREADS");
  // Both ends of the range, 0 and 2^32 - 1. Seed 0 is a real choice, which is why hasSeed, not the
  // value, tells whether one was given.
  for (const char* seed : {"0", "4294967295"}) {
    Words words = {"--seed", seed, "-X", "3"};
    const RunOptions options = TakeRunOptions(words);
    EXPECT_TRUE(options.hasSeed);
    EXPECT_EQ(options.seed, std::stoul(seed));
    EXPECT_EQ(words, (Words{"-X", "3"}));
  }
}

TEST(RunOptions, StreamIsTheMersenneTwisterUnlessCounterIsNamed) {
  unsetenv("VELTRO_THREADS");
  Words plain;
  EXPECT_EQ(TakeRunOptions(plain).stream, StreamMode::kMersenneTwister);
  for (const auto& [word, mode] : {std::pair<const char*, StreamMode>{"counter", StreamMode::kCounter},
                                   std::pair<const char*, StreamMode>{"mt", StreamMode::kMersenneTwister}}) {
    Words words = {"--stream", word, "-X", "3"};
    EXPECT_EQ(TakeRunOptions(words).stream, mode) << word;
    EXPECT_EQ(words, (Words{"-X", "3"}));
    // The name of a mode is the same word that selects it, so the two mappings must change
    // together.
    EXPECT_STREQ(StreamModeName(mode), word);
  }
}

TEST(RunOptions, EnvironmentGivesTheThreadsAndTheOptionWins) {
  setenv("VELTRO_THREADS", "2", 1);
  Words plain;
  EXPECT_EQ(TakeRunOptions(plain).threads, 2);
  Words given = {"--threads", "4"};
  EXPECT_EQ(TakeRunOptions(given).threads, 4);
  // A failed EXPECT_EQ does not leave the test, so the variable is still removed for whatever runs
  // next in the process.
  unsetenv("VELTRO_THREADS");
}

// --out stands for -o in its place, so the later of the two wins as between
// two -o; the word after a short option that takes a value is that value,
// as the short options read it, even when it begins with "--".
TEST(RunOptions, OutIsTheShortOptionAndValuesOfShortOptionsStay) {
  unsetenv("VELTRO_THREADS");
  // --out takes even "-X" as its prefix. After "-o", however, "-X" counts as an option of its own
  // with "--seed" as its value; otherwise --seed would be refused for lacking a number. Only the
  // word right after "-m" is shielded: --threads after "a b" is taken out.
  const struct {
    Words words;
    Words kept;
  } cases[] = {
      {{"--out", "foo"}, {"-o", "foo"}},
      {{"--out=foo", "-R", "3"}, {"-o", "foo", "-R", "3"}},
      {{"-o", "a", "--out", "b"}, {"-o", "a", "-o", "b"}},
      {{"--out", "-X", "5"}, {"-o", "-X", "5"}},
      {{"-o", "--weird"}, {"-o", "--weird"}},
      {{"-R", "--threads", "2"}, {"-R", "--threads", "2"}},
      {{"-o", "-X", "--seed"}, {"-o", "-X", "--seed"}},
      {{"-m", "a", "b", "--threads", "2", "-e", "x"}, {"-m", "a", "b", "-e", "x"}},
  };
  for (const auto& c : cases) {
    Words words = c.words;
    TakeRunOptions(words);
    EXPECT_EQ(words, c.kept) << ::testing::PrintToString(c.words);
  }
}

TEST(RunOptions, BadValuesAndUnknownOptionsAreRefusedByName) {
  unsetenv("VELTRO_THREADS");
  // Whole messages are compared, so a change of wording or range must be made here too. The twenty
  // nines exceed 64 bits and must be refused, not wrapped, with the text quoted as typed.
  // "--permutation" shows that a shortened name is not accepted as an abbreviation, and "--" is
  // three insertions from --out but four from --seed.
  const struct {
    Words words;
    std::string message;
  } cases[] = {
      {{"--threads"}, "option --threads needs a whole number, not \"\""},
      {{"--threads", "0"}, "option --threads needs a whole number from 1 to 4096, not \"0\""},
      {{"--threads=2x"}, "option --threads needs a whole number from 1 to 4096, not \"2x\""},
      {{"--threads", "99999999999999999999"},
       "option --threads needs a whole number from 1 to 4096, not \"99999999999999999999\""},
      {{"--permutations", "0"}, "option --permutations needs a whole number from 1 to 100000000, not \"0\""},
      {{"--permutation-seed", "-1"}, "option --permutation-seed needs a whole number from 0 to 4294967295, not \"-1\""},
      {{"--seed", "4294967296"}, "option --seed needs a whole number from 0 to 4294967295, not \"4294967296\""},
      {{"--estimate-rate=yes"}, "option --estimate-rate takes no value"},
      {{"--stream", "Counter"}, "option --stream needs mt or counter, not \"Counter\""},
      {{"--stream"}, "option --stream needs mt or counter, not \"\""},
      {{"--out"}, "option --out needs a prefix of the output file names, not \"\""},
      // One edit from --out; two from --seed; one from --threads.
      {{"--outt", "foo"}, "unknown option --outt (the closest known option is --out)"},
      {{"-R", "5", "--sed", "3"}, "unknown option --sed (the closest known option is --seed)"},
      {{"--thread=4"}, "unknown option --thread (the closest known option is --threads)"},
      {{"--permutation", "9"}, "unknown option --permutation (the closest known option is --permutations)"},
      {{"--"}, "unknown option -- (the closest known option is --out)"},
  };
  for (const auto& c : cases) EXPECT_EQ(Refusal(c.words), c.message) << ::testing::PrintToString(c.words);
}

TEST(AnalysisOptions, TheParameterFilesAreNamedOnceFromTheWordsLeft) {
  unsetenv("VELTRO_THREADS");
  // The words after "-m" up to the next option form one name, joined by a space. Taking out
  // "--threads 2" leaves "-e" directly behind them, and --out stays in the list as "-o".
  const AnalysisOptions given = ParseAnalysisOptions({"-m", "my", "params", "--threads", "2", "-e", "x", "--out", "o"});
  EXPECT_EQ(given.mainParams, "my params");
  EXPECT_EQ(given.extraParams, "x");
  EXPECT_EQ(given.run.threads, 2);
  EXPECT_EQ(given.words, (Words{"-m", "my", "params", "-e", "x", "-o", "o"}));
  const AnalysisOptions plain = ParseAnalysisOptions({});
  EXPECT_EQ(plain.mainParams, "mainparams");
  EXPECT_EQ(plain.extraParams, "extraparams");
}

}  // namespace
}  // namespace veltro

/*
 * Checks how the words of a command line become options, or a usage error with an exact message.
 * Accepted words are parsed directly and their fields compared; refused ones go through a helper
 * that turns the exception into its text, so that a table of words and messages can be checked in
 * one loop.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "multiway_cmd/multiway_options.h"

namespace veltro::multiway {
namespace {

// An empty result means the words were accepted, which fails against every message in the table.
// An exception of another type passes through and fails the test.
std::string Refusal(const CommandWords& words) {
  try {
    ParseMultiwayOptions(words);
  } catch (const UsageError& error) {
    return error.what();
  }
  return "";
}

TEST(MultiwayOptions, ValuesAndRefusals) {
  // Both spellings of a value are mixed here, the next word and the part after "=".
  const MultiwayOptions o = ParseMultiwayOptions({"--out", "three", "--seed=42", "--threads", "3"});
  EXPECT_EQ(o.out, "three");
  EXPECT_TRUE(o.hasSeed);
  EXPECT_EQ(o.seed, 42u);
  EXPECT_EQ(o.threads, 3);
  // Zero permutations comes from leaving the option out, since an explicit 0 is refused below.
  const MultiwayOptions defaults = ParseMultiwayOptions({});
  EXPECT_EQ(defaults.out, "multiway");
  EXPECT_EQ(defaults.permutations, 0);
  EXPECT_EQ(defaults.permutationSeed, 1u);
  EXPECT_EQ(defaults.regressionFile, "");
  EXPECT_EQ(ParseMultiwayOptions({"--regression", "traits.tsv"}).regressionFile, "traits.tsv");
  // 4294967295 is the top of the seed range, so a signed 32-bit parse would fail here.
  const MultiwayOptions permuted = ParseMultiwayOptions({"--permutations=500", "--permutation-seed", "4294967295"});
  EXPECT_EQ(permuted.permutations, 500);
  EXPECT_EQ(permuted.permutationSeed, 4294967295u);
  const std::pair<CommandWords, std::string> refused[] = {
      {{"--seed", "-1"}, "option --seed needs a whole number from 0 to 4294967295, not \"-1\""},
      {{"--threads", "0"}, "option --threads needs a whole number from 1 to 4096, not \"0\""},
      {{"--out", "dir/"}, "option --out needs a prefix of file names, not \"dir/\""},
      {{"--out"}, "option --out needs a value"},
      {{"--permutations", "0"}, "option --permutations needs a whole number from 1 to 100000000, not \"0\""},
      {{"--permutation-seed", "x"}, "option --permutation-seed needs a whole number from 0 to 4294967295, not \"x\""},
      {{"--regression="}, "option --regression needs a traits file, not \"\""},
      {{"--seeds", "1"}, "unknown option --seeds (the closest known option is --seed)"},
      {{"stray"}, "unexpected argument \"stray\""},
  };
  for (const auto& [words, message] : refused) EXPECT_EQ(Refusal(words), message);
}

}  // namespace
}  // namespace veltro::multiway

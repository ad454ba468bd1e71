#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "multiway_cmd/multiway_options.h"

namespace veltro::multiway {
namespace {

std::string Refusal(const CommandWords& words) {
  try {
    ParseMultiwayOptions(words);
  } catch (const UsageError& error) {
    return error.what();
  }
  return "";
}

TEST(MultiwayOptions, ValuesAndRefusals) {
  const MultiwayOptions o = ParseMultiwayOptions({"--out", "three", "--seed=42", "--threads", "3"});
  EXPECT_EQ(o.out, "three");
  EXPECT_TRUE(o.hasSeed);
  EXPECT_EQ(o.seed, 42u);
  EXPECT_EQ(o.threads, 3);
  EXPECT_EQ(ParseMultiwayOptions({}).out, "multiway");
  const std::pair<CommandWords, std::string> refused[] = {
      {{"--seed", "-1"}, "option --seed needs a whole number from 0 to 4294967295, not \"-1\""},
      {{"--threads", "0"}, "option --threads needs a whole number from 1 to 4096, not \"0\""},
      {{"--out", "dir/"}, "option --out needs a prefix of file names, not \"dir/\""},
      {{"--out"}, "option --out needs a value"},
      {{"--seeds", "1"}, "unknown option --seeds (the closest known option is --seed)"},
      {{"stray"}, "unexpected argument \"stray\""},
  };
  for (const auto& [words, message] : refused) EXPECT_EQ(Refusal(words), message);
}

}  // namespace
}  // namespace veltro::multiway

// The command line of `veltro prepare`: what it takes and what it refuses.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "prepare/prepare_options.h"

namespace veltro::prepare {
namespace {

// Goes through the same ParsePrepareOptions as a real command line. A UsageError is left to
// escape, so a test that expects success fails with the parser's own message.
PrepareOptions Parse(const std::vector<const char*>& args) {
  return ParsePrepareOptions(CommandWords(args.begin(), args.end()));
}

// The message of the UsageError, or "" when the words are accepted. Other exception types are not
// caught here and so fail the test that called it.
std::string Refusal(const std::vector<const char*>& args) {
  try {
    // The parsed options are dropped, since only whether the call throws matters here.
    Parse(args);
  } catch (const UsageError& error) {
    return error.what();
  }
  return "";
}

TEST(PrepareOptions, ValuesAndFlags) {
  // Mixes both spellings of a value, "--q=set.Q" in one word and "--p set.P" in two, with a flag
  // that takes none standing between options that do.
  const PrepareOptions o = Parse({"--bfile", "set", "--q=set.Q", "--p", "set.P", "--generations", "6.5", "--out", "run",
                                  "--first-population", "2", "--flip-p", "--mcreps", "7", "--extremes", "0"});
  EXPECT_EQ(o.bfile, "set");
  EXPECT_EQ(o.qFile, "set.Q");
  EXPECT_EQ(o.generations, 6.5);
  EXPECT_EQ(o.firstPopulation, 2);
  // Columns are counted from 1 on the command line but from 0 here: column 2 comes first as 1, and
  // the other of the two follows as 0. The words give no --ancestries, so this also holds the
  // default of two populations.
  EXPECT_EQ(PopulationColumns(o), (std::vector<int>{1, 0}));
  EXPECT_TRUE(o.flipP);
  EXPECT_FALSE(o.force);
  EXPECT_EQ(o.mcreps, 7);
  // Zero is a value --extremes accepts, unlike --generations and --threads, which refuse it.
  EXPECT_EQ(o.extremes, 0);
  // The columns of the populations, from 0, in the run's order.
  const std::vector<const char*> vcf = {"--vcf", "v", "--q", "q", "--p", "p", "--generations", "6", "--out", "o"};
  // Extra words and the columns they must give. --first-population 3 moves column 3 to the front
  // and leaves the others in their order, so 1,2,3 becomes 3,1,2, or {2, 0, 1} from 0.
  // --population-order is taken as written, less one each: 3,1,4,2 gives {2, 0, 3, 1}.
  const std::pair<std::vector<const char*>, std::vector<int>> orders[] = {
      {{}, {0, 1}},
      {{"--ancestries", "3"}, {0, 1, 2}},
      {{"--ancestries", "3", "--first-population", "3"}, {2, 0, 1}},
      {{"--ancestries", "4", "--population-order", "3,1,4,2"}, {2, 0, 3, 1}},
  };
  for (const auto& [extra, columns] : orders) {
    // A fresh copy for each row, so that the extra words of one row do not reach the next.
    std::vector<const char*> ordered = vcf;
    ordered.insert(ordered.end(), extra.begin(), extra.end());
    EXPECT_EQ(PopulationColumns(Parse(ordered)), columns) << ordered.size();
  }
  // plink2's selection options, each a place of the genome or a share as given.
  const PrepareOptions chosen = Parse({"--vcf", "v", "--q", "q", "--p", "p", "--generations", "6", "--out", "o", "--chr",
                                       "1-3,chr22", "--region", "chr2:100-200", "--max-missing", "0.05", "--threads",
                                       "3", "--unphased", "--keep", "k.txt", "--remove", "r.txt"});
  // Both ends of the region belong to it: 100 and 200 are in, 201 is out. Chromosome 2 is also
  // within the listed 1-3, so --chr and --region agree on it.
  EXPECT_TRUE(chosen.region.Contains(2, 100));
  EXPECT_TRUE(chosen.region.Contains(2, 200));
  EXPECT_FALSE(chosen.region.Contains(2, 201));
  EXPECT_FALSE(chosen.region.Contains(22, 150));  // listed, but outside the region
  EXPECT_EQ(chosen.maxMissing, 0.05);
  EXPECT_EQ(chosen.threads, 3);
  EXPECT_TRUE(chosen.unphased);
  EXPECT_EQ(chosen.keepFile, "k.txt");
  EXPECT_EQ(chosen.removeFile, "r.txt");
  // Without a --region the list alone decides: a listed chromosome is taken at position 5 too, and
  // 4, which lies between the range 1-3 and 22, stays out.
  GenomeRegion listed;
  AddChromosomes("1-3,chr22", listed);
  EXPECT_TRUE(listed.Contains(22, 5));
  EXPECT_FALSE(listed.Contains(4, 5));
  // "auto" stands for the number; the last --generations given wins.
  const std::vector<const char*> base = {"--bfile", "s", "--q", "s.Q", "--p", "s.P", "--out", "o"};
  std::vector<const char*> args = base;
  args.insert(args.end(), {"--generations", "auto"});
  EXPECT_TRUE(Parse(args).estimateGenerations);
  // The words now hold --generations twice, "auto" and then 8. The later number must also clear
  // estimateGenerations, or the run would estimate a rate the user has given.
  args.insert(args.end(), {"--generations", "8"});
  EXPECT_FALSE(Parse(args).estimateGenerations);
  EXPECT_EQ(Parse(args).generations, 8.0);
}

TEST(PrepareOptions, RefusalsNameTheOption) {
  const std::vector<const char*> good = {"--bfile", "s", "--q", "s.Q", "--p", "s.P", "--generations", "6", "--out", "o"};
  // Each message is a part of the refusal expected. Rows with a single bad option leave out the
  // required ones, so a bad value must be reported before the check for what is required. Rows
  // that depend on several options give a complete command to get past that check:
  // --first-population 3 is within 1 to 8, and fails only against the two columns of --ancestries
  // 2.
  const std::pair<std::vector<const char*>, const char*> cases[] = {
      {{"--bfile", "s", "--vcf", "v", "--q", "q", "--p", "p", "--generations", "6", "--out", "o"},
       "give exactly one of --bfile PREFIX and --vcf FILE"},
      {{"--bfile", "s", "--p", "p", "--generations", "6", "--out", "o"}, "--q FILE and --p FILE are required"},
      {{"--bfile", "s", "--q", "q", "--p", "p", "--out", "o"}, "typical values: about 6 for African Americans"},
      {{"--bfile", "s", "--q", "q", "--p", "p", "--generations", "6"}, "--out DIR is required"},
      {{"--generations", "0"}, "option --generations needs a number above 0 (0.000001 or more to six decimals, as the "
                               "analysis reads it) and at most 1000000, or \"auto\"; not \"0\""},
      {{"--first-population", "9"}, "option --first-population needs a whole number from 1 to 8, not \"9\""},
      {{"--bfile", "s", "--q", "q", "--p", "p", "--generations", "6", "--out", "o", "--first-population", "3"},
       "option --first-population needs a column from 1 to 2 (--ancestries 2), not 3"},
      {{"--ancestries", "9"}, "option --ancestries needs a whole number from 2 to 8, not \"9\""},
      {{"--population-order", "2,,1"}, "option --population-order needs the .Q/.P columns in the order of the "
                                       "populations, as \"3,1,2\"; not \"2,,1\""},
      {{"--bfile", "s", "--q", "q", "--p", "p", "--generations", "6", "--out", "o", "--ancestries", "3",
        "--population-order", "3,1,1"},
       "option --population-order needs each column from 1 to 3 once (--ancestries 3)"},
      {{"--bfile", "s", "--q", "q", "--p", "p", "--generations", "6", "--out", "o", "--population-order", "2,1,3"},
       "option --population-order needs each column from 1 to 2 once (--ancestries 2)"},
      {{"--bfile", "s", "--q", "q", "--p", "p", "--generations", "6", "--out", "o", "--ancestries", "3",
        "--population-order", "2,1,3", "--first-population", "2"},
       "give --first-population or --population-order, not both"},
      {{"--bfile", "s", "--q", "q", "--p", "p", "--generations", "auto", "--out", "o", "--ancestries", "3"},
       "--generations auto estimates the rate under the two-population model"},
      {{"--mcreps", "x"}, "option --mcreps needs a whole number"},
      {{"--outt", "red"}, "unknown option --outt (the closest known option is --out)"},
      {{"--generation", "6"}, "unknown option --generation (the closest known option is --generations)"},
      {{"--force=yes"}, "option --force takes no value"},
      {{"--out"}, "option --out needs a value"},
      {{"stray"}, "unexpected argument \"stray\""},
      {{"--chr", "X"}, "option --chr: \"X\" is no autosome"},
      {{"--chr", "4-1"}, "option --chr: \"4-1\" is no autosome (1 to 22, or chr1 to chr22) nor an increasing range"},
      {{"--region", "20:500-100"}, "option --region needs CHROM:START-END on an autosome"},
      {{"--region", "20:100"}, "option --region needs CHROM:START-END"},
      {{"--max-missing", "1.5"}, "option --max-missing needs a share from 0 to 1, not \"1.5\""},
      {{"--threads", "0"}, "option --threads needs a whole number from 1"},
      {{"--bfile", "s", "--q", "q", "--p", "p", "--generations", "6", "--out", "o", "--unphased"},
       "--unphased is for --vcf"},
  };
  // The complete command must pass by itself, as the --pheno-name case below adds to it and blames
  // the refusal on the addition.
  EXPECT_EQ(Refusal(good), "");
  for (const auto& [args, message] : cases) {
    // Searches for a part, so the refusal may say more. An accepted command gives "", in which no
    // message is found, and so fails as well.
    EXPECT_NE(Refusal(args).find(message), std::string::npos) << Refusal(args);
  }
  std::vector<const char*> named = good;
  named.insert(named.end(), {"--pheno-name", "status"});
  EXPECT_EQ(Refusal(named), "--pheno-name needs --pheno FILE");
}

// The analysis reads the rate as the results file prints it ("%f"), in
// single precision, and takes 0 to 1000000; floats near 1e6 lie 1/16 apart,
// so 1000000.01 reads as 1000000 and 1000000.04 as 1000000.0625.
TEST(PrepareOptions, GenerationsTheAnalysisWouldRefuseOrRoundToZeroAreRefused) {
  // Floats next to 1000000 are 0.0625 apart, so the halfway point is 0.03125: an excess of 0.01
  // rounds down to the limit and 0.04 rounds up past it. At the low end "%f" keeps six decimals,
  // so 0.0000004 prints as 0.000000.
  const std::pair<const char*, bool> cases[] = {
      {"6", true},          {"0.000001", true},  {"1000000", true},     {"1000000.01", true},
      {"1e308", false},     {"1000001", false},  {"1000000.04", false}, {"1e-300", false},
      {"0.0000004", false}, {"-6", false},       {"nan", false},        {"inf", false},
  };
  for (const auto& [value, accepted] : cases) {
    // The other words are complete and valid, so a refusal can come only from the value of
    // --generations.
    const std::string refusal =
        Refusal({"--bfile", "s", "--q", "s.Q", "--p", "s.P", "--out", "o", "--generations", value});
    EXPECT_EQ(refusal.empty(), accepted) << value << ": " << refusal;
  }
}

}  // namespace
}  // namespace veltro::prepare

// The regression's trait and covariate readers of `veltro prepare`, fed text
// held in memory: the coding a trait column is read with, plink2's three
// header layouts and their matching of samples, and traits.tsv read back as
// written.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "prepare/prepare_error.h"
#include "prepare/regression_traits.h"
#include "prepare/sample_id_table.h"
#include "regression/traits_table.h"

namespace veltro::prepare {
namespace {

// Runs ReadSampleColumns for its refusal alone: the columns read are dropped, and accepted text
// gives "", so a table wrongly let through shows up as a mismatch with the expected message.
// "t.txt" only labels the messages, since the text comes from memory.
std::string Refusal(const std::string& text, const std::vector<std::string>& columns, bool familyIds,
                    const std::vector<Sample>& samples) {
  std::istringstream in(text);
  try {
    ReadSampleColumns(in, "t.txt", columns, UnnamedColumns::kEvery, familyIds, samples);
  } catch (const PrepareError& error) {
    return error.what();
  }
  return "";
}

TEST(RegressionTraits, CodingIsDetectedFromTheValues) {
  struct Case {
    std::vector<std::string> texts;
    TraitCoding coding;
  };
  // The coding depends on the column as a whole: a 0 is missing beside a 2 but a value of its own
  // where the numbers stop at 1, and a single 1.5 or 3 makes the same 1 and 2 plain quantities.
  const Case cases[] = {
      {{"2", "1", "1", "NA"}, TraitCoding::kCaseControl},
      {{"2", "1", "0", "-9"}, TraitCoding::kCaseControl},  // 0 missing beside a 2
      {{"1", "1", "NA"}, TraitCoding::kCaseControl},       // no 0, no 2: PLINK's controls
      {{"1", "0", "0", "-9"}, TraitCoding::kZeroOne},
      {{"0", "NA"}, TraitCoding::kZeroOne},
      {{"1.5", "2", "1"}, TraitCoding::kQuantitative},
      {{"0", "1", "2", "3"}, TraitCoding::kQuantitative},
      {{"-9", "-9.5"}, TraitCoding::kQuantitative},
      {{"1", "case"}, TraitCoding::kNotNumbers},
  };
  // The failure text prints the first two values, so each case needs at least two.
  for (const Case& c : cases) EXPECT_EQ(DetectTraitCoding(c.texts), c.coding) << c.texts[0] << " " << c.texts[1];
}

TEST(RegressionTraits, ThreeHeaderLayoutsMatchSamples) {
  // Results follow the order of this list, not of the table's lines: the last case lists c before
  // a and still expects a's values first.
  const std::vector<Sample> samples = {{"f1", "a", kNeither}, {"f2", "b", kNeither}, {"f3", "c", kNeither}};
  struct Case {
    const char* text;
    bool familyIds;
    std::vector<std::string> a, b, c;  // the columns read per sample
  };
  // The line "f9 a" tells the two ID modes apart: with family IDs it misses sample f1 a, which
  // reads NA, and without them the IID a is enough.
  const Case cases[] = {
      {"#FID IID x y\nf1 a 1 2\nf2 b 3 4\n", true, {"1", "2"}, {"3", "4"}, {"NA", "NA"}},
      {"FID\tIID\tx\ty\nf9 a 1 2\nf2 b 3 4\nf3 c 5 NA\n", true, {"NA", "NA"}, {"3", "4"}, {"5", "NA"}},
      {"FID IID x y\nf9 a 1 2\n", false, {"1", "2"}, {"NA", "NA"}, {"NA", "NA"}},  // a VCF: IID alone
      {"#IID x y\nc 7 8\na 5 6\n", true, {"5", "6"}, {"NA", "NA"}, {"7", "8"}},
  };
  for (const Case& c : cases) {
    std::istringstream in(c.text);
    const SampleColumns read = ReadSampleColumns(in, "t.txt", {}, UnnamedColumns::kEvery, c.familyIds, samples);
    EXPECT_EQ(read.names, (std::vector<std::string>{"x", "y"})) << c.text;
    EXPECT_EQ(read.texts, (std::vector<std::vector<std::string>>{c.a, c.b, c.c})) << c.text;
  }
  std::istringstream chosen("#IID x y z\nb 1 2 3\n");
  const SampleColumns picked = ReadSampleColumns(chosen, "t.txt", {"z", "x"}, UnnamedColumns::kEvery, false, samples);
  // Columns come back in the order asked for, not the header's: z then x of "b 1 2 3" gives 3, 1.
  EXPECT_EQ(picked.texts[1], (std::vector<std::string>{"3", "1"}));
  // Samples a and c have no line in this table, hence 2.
  EXPECT_EQ(picked.unlisted, 2);
  EXPECT_EQ(picked.places[1], "t.txt line 2: ");
}

TEST(RegressionTraits, RefusalsNameTheFileAndLine) {
  const std::vector<Sample> samples = {{"f1", "a", kNeither}};
  EXPECT_EQ(Refusal("IID x\na 1\n", {}, true, samples),
            "t.txt line 1: expected a header line \"FID IID NAME ...\", \"#FID IID NAME ...\" or \"#IID NAME "
            "...\", found \"IID\"");
  EXPECT_EQ(Refusal("#IID x\na 1\n", {"age"}, true, samples), "t.txt line 1: no column named \"age\" in the header");
  EXPECT_EQ(Refusal("#IID x y\na 1\n", {}, true, samples), "t.txt line 2: expected at least 3 fields, found 2");
  // The error points at the repeat, not at the first listing.
  EXPECT_EQ(Refusal("#IID x\na 1\na 2\n", {}, true, samples), "t.txt line 3: sample a is listed twice");
  EXPECT_EQ(Refusal("#IID\na\n", {}, true, samples), "t.txt line 1: no column after the sample IDs");
}

TEST(RegressionTraits, TraitsTableReadsBackAsWritten) {
  TraitsTable table;
  table.kind = TraitKind::kBinary;
  table.traitName = "T2D";
  table.covariateNames = {"age", "pc1"};
  table.labels = {"i1", "i2"};
  table.sampleIds = {"s1", "s2"};
  // A missing value is NaN in memory.
  table.trait = {1.0, std::nan("")};
  // One row per sample, one entry per covariate. The -9 has to survive as a number here, since
  // only NaN means missing in this table.
  table.covariates = {{0.1, -9.0}, {1.0 / 3.0, std::nan("")}};
  const std::string text = FormatTraitsTable(table);
  EXPECT_EQ(text.substr(0, text.find('\n') + 1), "# veltro traits: trait T2D binary\n");
  EXPECT_NE(text.find("i1\ts1\t1\t0.1\t-9\n"), std::string::npos) << text;
  std::istringstream in(text);
  TraitsTable back;
  // Unlike ReadSampleColumns, this reader reports a fault through its return value, with "" for
  // success. A failure stops the test here, before the lines below index into the table.
  ASSERT_EQ(ReadTraitsTable(in, "traits.tsv", back), "");
  EXPECT_EQ(back.kind, TraitKind::kBinary);
  EXPECT_EQ(back.covariateNames, table.covariateNames);
  EXPECT_EQ(back.labels, table.labels);
  EXPECT_EQ(back.covariates[1][0], 1.0 / 3.0);  // the fewest digits that read back exactly
  // NaN never compares equal, even to itself, so missing entries need isnan rather than EXPECT_EQ.
  EXPECT_TRUE(std::isnan(back.trait[1]) && std::isnan(back.covariates[1][1]));
  // A 2 can mean a case in an input table, but a binary trait in this format holds only 0, 1 or
  // NA.
  std::istringstream bad("# veltro traits: trait T2D binary\nlabel\tIID\tT2D\ni1\ts1\t2\n");
  EXPECT_EQ(ReadTraitsTable(bad, "traits.tsv", back),
            "traits.tsv line 3: expected a binary trait of 0, 1 or NA, found \"2\"");
}

}  // namespace
}  // namespace veltro::prepare

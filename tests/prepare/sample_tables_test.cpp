// Every reader of per-sample tables in `veltro prepare` (a phenotype column,
// the regression's trait and covariates, a --keep or --remove list) fed the
// same header and ID quirks: each must name the same samples, warn alike
// when most are missing and refuse alike.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "prepare/phenotype_file.h"
#include "prepare/prepare_error.h"
#include "prepare/regression_traits.h"
#include "prepare/sample_lists.h"
#include "scratch.h"

namespace veltro::prepare {
namespace {

// What one consumer made of a table: the samples it names, its warning
// about missing samples ("" none) or its refusal.
struct Reading {
  std::vector<bool> named;
  std::string mismatch, refusal;
};

template <typename Call>
Reading Read(Call call) {
  Reading reading;
  try {
    call(reading);
  } catch (const PrepareError& error) {
    reading = {{}, "", error.what()};
  }
  return reading;
}

Reading AsPhenotypes(const std::string& path, bool familyIds, std::vector<Sample> samples) {
  return Read([&](Reading& reading) {
    std::ifstream in(path);
    reading.mismatch = ApplyPhenotypes(in, path, "", familyIds, samples).mismatch;
    for (const Sample& sample : samples) reading.named.push_back(sample.phenotype == kCase);
  });
}

// The trait (covariate false) or the covariate of the regression; the same
// file gives both, so its warning comes once for each.
Reading AsRegression(const std::string& path, bool familyIds, std::vector<Sample> samples, bool covariate) {
  return Read([&](Reading& reading) {
    std::vector<std::string> log, warnings;
    const TraitsTable table = ReadRegressionTraits({path, "", "", path, {"v"}, familyIds}, samples, log, warnings);
    for (std::size_t n = 0; n < samples.size(); ++n) {
      reading.named.push_back(!std::isnan(covariate ? table.covariates[n][0] : table.trait[n]));
    }
    if (!warnings.empty()) {
      EXPECT_EQ(warnings.size(), 2u);
      reading.mismatch = warnings[covariate].substr(std::string("Warning: ").size());
    }
  });
}

Reading AsList(const std::string& path, bool familyIds, const std::vector<Sample>& samples) {
  return Read([&](Reading& reading) {
    std::ifstream in(path);
    const SampleList list = ReadSampleList(in, path, samples, familyIds);
    reading.named = list.listed;
    reading.mismatch = list.mismatch;
  });
}

TEST(SampleTables, EveryConsumerNamesTheSameSamples) {
  const std::vector<Sample> fam = {{"f1", "a", kNeither}, {"f2", "b", kNeither}, {"f3", "c", kNeither}};
  const std::vector<Sample> converted = {{"0", "a", kNeither}, {"0", "b", kNeither}, {"0", "c", kNeither}};
  const std::vector<Sample> vcf = {{"a", "a", kNeither}, {"b", "b", kNeither}, {"c", "c", kNeither}};
  const std::vector<Sample> shared = {{"f1", "a", kNeither}, {"f2", "a", kNeither}, {"f3", "c", kNeither}};
  struct Case {
    const char* what;
    const std::vector<Sample>& samples;
    bool familyIds;
    std::string text;
    std::vector<bool> named;
    bool warned;  // fewer than half of the samples named
  };
  const Case cases[] = {
      {"FID IID, one of another family", fam, true, "FID IID v\nf1 a 2\nf9 b 2\nf3 c 2\n", {true, false, true}, false},
      {"#FID IID", fam, true, "#FID IID v\nf3 c 2\nf1 a 2\n", {true, false, true}, false},
      {"#IID against a .fam", fam, true, "#IID v\nc 2\na 2\n", {true, false, true}, false},
      {"FID 0 in the table", fam, true, "FID IID v\n0 b 2\n0 c 2\n", {false, true, true}, false},
      {"FID 0 in the .fam", converted, true, "FID IID v\nf1 a 2\nb b 2\n", {true, true, false}, false},
      {"a VCF's samples against FIDs", vcf, false, "#FID IID v\nx a 2\nc c 2\n", {true, false, true}, false},
      {"a byte-order mark, tabs, CR LF and a blank line", fam, true, "\xEF\xBB\xBF#IID\tv\r\n\r\nb\t2\r\nc\t2\r\n",
       {false, true, true}, false},
      {"most samples unnamed", fam, true, "#IID v\nb 2\nzz 2\n", {false, true, false}, true},
      {"IDs of another cohort", vcf, false, "FID IID v\nS1 S1 2\nS2 S2 2\n", {false, false, false}, true},
  };
  testing_support::ScratchDir dir;
  const std::string path = (dir.path() / "t.txt").string();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    dir.Write("t.txt", c.text);
    const Reading readings[] = {AsPhenotypes(path, c.familyIds, c.samples),
                                AsRegression(path, c.familyIds, c.samples, false),
                                AsRegression(path, c.familyIds, c.samples, true),
                                AsList(path, c.familyIds, c.samples)};
    for (const Reading& reading : readings) {
      EXPECT_EQ(reading.refusal, "");
      EXPECT_EQ(reading.named, c.named);
      EXPECT_EQ(reading.mismatch, readings[0].mismatch);
      EXPECT_EQ(reading.mismatch.empty(), !c.warned) << reading.mismatch;
    }
  }
  // An IID alone that two families share names no one sample: each refuses.
  dir.Write("t.txt", "#IID v\nc 2\na 2\n");
  const std::string refusal =
      path + " line 3: IID \"a\" names several samples of the genotype file (in different families); give FID and IID";
  EXPECT_EQ(AsPhenotypes(path, true, shared).refusal, refusal);
  EXPECT_EQ(AsRegression(path, true, shared, false).refusal, refusal);
  EXPECT_EQ(AsList(path, true, shared).refusal, refusal);
}

}  // namespace
}  // namespace veltro::prepare

/*
 * Feeds argument lists through option parsing and checking and looks at the message or the
 * completed options that come back. Both tests go through one helper, which runs the two steps in
 * order and turns the outcome into a string, empty for success. The first test matches parts of
 * the refusal messages; the second reads the options that the steps leave behind, including values
 * derived from others. Nothing is simulated or written.
 */
#include "options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace veltro::sim {
namespace {

// Parses and checks an argument list (program name added); returns the error.
std::string Problem(std::vector<std::string> words, SimOptions* result = nullptr) {
  // The name takes the place of argv[0], which is not an option.
  words.insert(words.begin(), "veltro-sim");
  std::vector<const char*> argv;
  // These pointers refer into words, so no word may be added once the loop has begun.
  for (const std::string& w : words) argv.push_back(w.c_str());
  SimOptions options;
  std::string error;
  // The checks run only on options that parsed, so error holds the message of the step that
  // failed.
  const bool ok = ParseOptions(static_cast<int>(argv.size()), argv.data(), options, error) &&
                  CheckOptions(options, error);
  // Copied whether or not the options were accepted, so a caller must look at the returned string
  // first.
  if (result) *result = options;
  return ok ? "" : error;
}

TEST(SimOptions, BadValuesAreNamedInTheMessage) {
  struct Case {
    std::vector<std::string> args;
    std::string expected;  // part of the message
  };
  // Apart from the empty list, each set gives --out so that the missing folder is not what gets
  // reported. Neighbouring values pin the limits: -5 cases is refused as negative and 0 as out of
  // range. For admixture, a share in [0, 1] with mean 0.5 cannot spread wider than a standard
  // deviation of sqrt(0.5 * 0.5) = 0.5, which is the value refused here. The ancestry means 0.6,
  // 0.3 and 0.2 sum to 1.1.
  const std::vector<Case> cases = {
      {{"--out", "d", "--cases", "-5"}, "--cases must not be negative (got -5)"},
      {{"--out", "d", "--controls", "-1"}, "--controls must not be negative"},
      {{"--out", "d", "--parental", "-2"}, "--parental must not be negative"},
      {{"--out", "d", "--markers", "-3"}, "--markers must not be negative"},
      {{"--out", "d", "--extremes", "-1"}, "--extremes must not be negative"},
      {{"--out", "d", "--cases", "0"}, "--cases must lie in 1..1000000"},
      {{"--out", "d", "--delta", "1.5"}, "--delta must lie in [0, 1] (got 1.5)"},
      {{"--out", "d", "--missing-rate", "-0.1"}, "--missing-rate must lie in [0, 1]"},
      {{"--out", "d", "--admixture-mean", "1.2"}, "--admixture-mean must lie in [0, 1]"},
      {{"--out", "d", "--multiallelic-share", "2"}, "--multiallelic-share must lie in [0, 1]"},
      {{"--out", "d", "--admixture-mean", "0.5", "--admixture-sd", "0.5"}, "--admixture-sd must be 0"},
      {{"--out", "d", "--disease-position", "1.5"}, "--disease-position 1.5 is off the map"},
      {{"--out", "d", "--disease-position", "-0.1"}, "is off the map"},
      {{"--out", "d", "--disease-chromosome", "4"}, "--disease-chromosome must name a chromosome 1..3"},
      {{"--out", "d", "--chromosome-length", "12"}, "--chromosome-length must lie above 0 and below 10"},
      {{"--out", "d", "--chromosomes", "3", "--chromosome-length", "1,2"}, "lists 2 values for 3 chromosomes"},
      {{"--out", "d", "--risk-ratio", "0"}, "--risk-ratio must lie in [0.01, 100] (got 0)"},
      {{"--out", "d", "--risk-ratio", "101"}, "--risk-ratio must lie in [0.01, 100] (got 101)"},
      {{"--out", "d", "--cases", "12x"}, "--cases: '12x' is not a valid value"},
      {{"--out", "d", "--delta", "nan"}, "--delta: 'nan' is not a valid value"},
      {{"--out", "d", "--bogus", "1"}, "unknown option '--bogus'"},
      {{"--out", "d", "--cases"}, "--cases needs a value"},
      {{"--out", "d", "--force=1"}, "--force takes no value"},
      {{"--out", "d", "--plink", "--multiallelic-share", "0.1"}, "write two alleles per marker: --multiallelic-share must be 0"},
      {{"--out", "d", "--vcf=1"}, "--vcf takes no value"},
      {{"--out", "d", "stray"}, "unexpected argument 'stray'"},
      {{"--out", "d", "--haplotypes", "p.vcf"}, "--haplotypes and --haplotype-map go together"},
      {{"--out", "d", "--haplotype-map", "m.gz"}, "--haplotypes and --haplotype-map go together"},
      {{"--out", "d", "--haplotypes", "p.vcf", "--haplotype-map", "m.gz", "--min-maf", "0.5"},
       "--min-maf must lie in [0, 0.5) (got 0.5)"},
      {{}, "--out DIR is required"},
      {{"--out", "d", "--ancestries", "9"}, "--ancestries must lie in 2..8 (got 9)"},
      {{"--out", "d", "--risk-population", "2"}, "--ancestry-means and --risk-population are for --ancestries 3 to 8"},
      {{"--out", "d", "--ancestries", "3"}, "give --vcf or --plink"},
      {{"--out", "d", "--ancestries", "3", "--vcf", "--parental", "5"}, "leave out --haplotypes, --parental"},
      {{"--out", "d", "--ancestries", "3", "--vcf", "--ancestry-means", "0.5,0.5"},
       "--ancestry-means needs 3 shares above 0 that sum to 1 (got 2 summing to 1)"},
      {{"--out", "d", "--ancestries", "3", "--vcf", "--ancestry-means", "0.6,0.3,0.2"},
       "(got 3 summing to 1.1)"},
      {{"--out", "d", "--ancestries", "3", "--vcf", "--ancestry-means", "0.6,0.4,0"}, "shares above 0"},
      {{"--out", "d", "--ancestries", "3", "--vcf", "--risk-population", "4"}, "--risk-population must lie in 1..3"},
      {{"--out", "d", "--ancestries", "3", "--vcf", "--concentration", "0"}, "--concentration must lie above 0"},
  };
  for (const Case& c : cases) {
    const std::string error = Problem(c.args);
    // Arguments that are wrongly accepted give an empty string, in which the expected part cannot
    // be found, so they fail too.
    EXPECT_NE(error.find(c.expected), std::string::npos) << "got: " << error << "\nexpected: " << c.expected;
  }
}

TEST(SimOptions, DefaultsAndListsComplete) {
  SimOptions o;
  ASSERT_EQ(Problem({"--out", "d"}, &o), "");
  EXPECT_EQ(o.chromosomes, 3);
  // The default length and marker count appear once for each of the 3 chromosomes.
  EXPECT_EQ(o.chromosomeLength, std::vector<double>(3, 1.0));
  EXPECT_EQ(o.markers, std::vector<int>(3, 100));
  EXPECT_DOUBLE_EQ(o.diseasePosition, 0.5);  // middle of chromosome 1

  // A list sets the chromosome count; the default disease position follows the disease chromosome.
  ASSERT_EQ(Problem({"--out=d", "--chromosome-length=0.5,1.5", "--markers", "10,20", "--disease-chromosome", "2"}, &o),
            "");
  // Two lengths make 2 chromosomes without --chromosomes. Problem starts from fresh options, so
  // nothing is left from the first call.
  EXPECT_EQ(o.chromosomes, 2);
  EXPECT_EQ(o.markers, (std::vector<int>{10, 20}));
  // Half of chromosome 2's length of 1.5.
  EXPECT_DOUBLE_EQ(o.diseasePosition, 0.75);
  // Both ends of the map are on it.
  EXPECT_EQ(Problem({"--out", "d", "--disease-position", "0"}), "");
  EXPECT_EQ(Problem({"--out", "d", "--disease-position", "1"}), "");
}

}  // namespace
}  // namespace veltro::sim

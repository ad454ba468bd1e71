// Cohorts from real haplotypes: the panel of Debian's shapeit4-example is
// read independently here with bcftools, and the written cohort is checked
// against it: its markers, the groups' frequencies in the .P, and parental
// individuals whose every copy of the region is one haplotype of their group.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "scratch.h"

namespace veltro::sim {
namespace {

using testing_support::RunProgram;
using testing_support::ScratchDir;

const std::string kExample = "/usr/share/doc/shapeit4/examples/test";
const std::string kPanel = kExample + "/reference.vcf.gz";
const std::string kMap = kExample + "/chr20.b37.gmap.gz";

std::vector<std::vector<std::string>> Rows(const std::string& text, char separator) {
  std::vector<std::vector<std::string>> rows;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    if (line.empty() || line[0] == '#') continue;
    std::vector<std::string> fields;
    std::istringstream words(line);
    for (std::string word; std::getline(words, word, separator);) fields.push_back(word);
    rows.push_back(fields);
  }
  return rows;
}

// Per panel marker (two single-base alleles, minor-allele frequency >= 0.2):
// position, ID, then one "a|b" call per sample, as bcftools reads them.
std::vector<std::vector<std::string>> PanelRows(const ScratchDir& dir) {
  const std::string command = "bcftools view -v snps -m2 -M2 -i 'MAF>=0.2' " + kPanel +
                              " | bcftools query -f '%POS\\t%ID[\\t%GT]\\n' > panel.tsv && bcftools query -l " +
                              kPanel + " > panel_samples.txt";
  EXPECT_EQ(std::system(("cd " + dir.path().string() + " && " + command).c_str()), 0);
  return Rows(dir.Read("panel.tsv"), '\t');
}

std::string Haplotype(const std::vector<std::vector<std::string>>& rows, std::size_t first_call, std::size_t haplotype,
                      std::size_t begin, std::size_t end) {
  std::string alleles;
  for (std::size_t m = begin; m < end; ++m) alleles += rows[m][first_call + haplotype / 2][2 * (haplotype % 2)];
  return alleles;
}

TEST(HaplotypeCohort, MatchesThePanelReadByBcftools) {
  ASSERT_TRUE(std::filesystem::exists(kPanel)) << kPanel << " is missing: scripts/install-build-deps.sh installs "
                                               << "shapeit4-example";
  if (std::system("command -v bcftools >/dev/null 2>&1") != 0) GTEST_SKIP() << "bcftools is not installed";
  ScratchDir dir;
  const auto result = RunProgram(dir.path(), VELTRO_SIM_BINARY,
                                 {"--haplotypes", kPanel, "--haplotype-map", kMap, "--min-maf", "0.2", "--chromosomes",
                                  "2", "--region-copies", "2", "--cases", "3", "--controls", "2", "--parental", "3",
                                  "--phased", "--vcf", "--ancestry-files", "--out", "h"});
  ASSERT_EQ(result.status, 0) << result.output;
  const auto panel = PanelRows(dir);
  const std::size_t markers = panel.size();
  ASSERT_GT(markers, 1000u);
  const auto cohort = Rows(dir.Read("h/cohort.vcf"), '\t');
  ASSERT_EQ(cohort.size(), 4 * markers);

  // The first copy of chromosome 1 has the panel's positions and IDs (an
  // ID too long for the data file gives way to a made-up name); the copies
  // after it follow in order, each shifted by the same span.
  for (std::size_t m = 0; m < markers; ++m) {
    ASSERT_EQ(cohort[m][1], panel[m][0]) << m;
    const bool fits = panel[m][1] != "." && panel[m][1].size() <= 14;
    ASSERT_EQ(cohort[m][2], fits ? panel[m][1] : "c1_m" + std::to_string(m + 1)) << m;
  }
  const long long shift = std::stoll(cohort[markers][1]) - std::stoll(panel[0][0]);
  EXPECT_GT(std::stoll(cohort[markers][1]), std::stoll(cohort[markers - 1][1]));
  EXPECT_EQ(std::stoll(cohort[2 * markers - 1][1]) - std::stoll(panel[markers - 1][0]), shift);
  EXPECT_EQ(cohort[2 * markers][0], "2");
  EXPECT_EQ(cohort[2 * markers][1], panel[0][0]);

  // Groups: every panel sample in one of two groups of at least two.
  const auto group_rows = Rows(dir.Read("h/cohort.groups"), ' ');
  const auto sample_rows = Rows(dir.Read("panel_samples.txt"), ' ');
  ASSERT_EQ(group_rows.size(), sample_rows.size() + 1);  // and the header
  std::map<int, std::vector<std::size_t>> members;            // group -> panel haplotypes
  for (std::size_t s = 0; s < sample_rows.size(); ++s) {
    ASSERT_EQ(group_rows[s + 1][0], sample_rows[s][0]);
    const int group = std::stoi(group_rows[s + 1][1]);
    ASSERT_TRUE(group == 1 || group == 2) << group;
    members[group].insert(members[group].end(), {2 * s, 2 * s + 1});
  }
  ASSERT_GE(members[1].size(), 4u);
  ASSERT_GE(members[2].size(), 4u);

  // The .P: each group's ALT frequency among its haplotypes, kept 0.01 from
  // 0 and 1; 0 where no member of the cohort carries the ALT allele (the
  // estimates cover the observed alleles only).
  const auto p = Rows(dir.Read("h/cohort.P"), ' ');
  ASSERT_EQ(p.size(), 4 * markers);
  for (std::size_t m = 0; m < markers; m += 7) {
    const bool alt_seen = std::any_of(cohort[m].begin() + 9, cohort[m].end(),
                                      [](const std::string& call) { return call[0] == '1' || call[2] == '1'; });
    for (int group = 1; group <= 2; ++group) {
      double alt = 0;
      for (std::size_t h : members[group]) alt += Haplotype(panel, 2, h, m, m + 1) == "1";
      const double expected =
          alt_seen ? std::fmin(0.99, std::fmax(0.01, alt / static_cast<double>(members[group].size()))) : 0.0;
      EXPECT_NEAR(std::stod(p[m][static_cast<std::size_t>(group - 1)]), expected, 2e-6) << m;
    }
  }

  // Parental individuals of population 1 (2) copy one haplotype of group 1
  // (2) over each copy of the region. Data-file order: 3 cases, 2 controls,
  // 3 of each parental population.
  for (int group = 1; group <= 2; ++group) {
    std::set<std::string> donors[2];  // per copy of the region: the group's haplotypes over it
    for (std::size_t k = 0; k < 2; ++k) {
      for (std::size_t h : members[group]) donors[k].insert(Haplotype(panel, 2, h, 0, markers));
    }
    for (std::size_t person = 0; person < 3; ++person) {
      const std::size_t individual = 5 + 3 * static_cast<std::size_t>(group - 1) + person;
      for (std::size_t copy = 0; copy < 2; ++copy) {
        for (std::size_t k = 0; k < 4; ++k) {
          std::string alleles;
          for (std::size_t m = k * markers; m < (k + 1) * markers; ++m) alleles += cohort[m][9 + individual][2 * copy];
          EXPECT_TRUE(donors[k % 2].count(alleles)) << "individual " << individual << " copy " << copy << " part " << k;
        }
      }
    }
  }
}

TEST(HaplotypeCohort, RefusesWhatThePanelDecides) {
  ScratchDir dir;
  const std::vector<std::string> panel = {"--haplotypes", kPanel, "--haplotype-map", kMap, "--out", "h"};
  for (const std::vector<std::string>& extra : std::vector<std::vector<std::string>>{
           {"--markers", "50"}, {"--chromosome-length", "1"}, {"--delta", "0.3"}, {"--missing-rate", "0.1"}}) {
    std::vector<std::string> args = panel;
    args.insert(args.end(), extra.begin(), extra.end());
    const auto result = RunProgram(dir.path(), VELTRO_SIM_BINARY, args);
    EXPECT_EQ(result.status, 1) << extra[0];
    EXPECT_NE(result.output.find("--haplotypes sets the map and the frequencies itself"), std::string::npos)
        << result.output;
  }
  const auto missing = RunProgram(dir.path(), VELTRO_SIM_BINARY,
                                  {"--haplotypes", "none.vcf", "--haplotype-map", kMap, "--out", "h"});
  EXPECT_EQ(missing.status, 1);
  EXPECT_NE(missing.output.find("cannot read the haplotypes none.vcf as VCF or BCF"), std::string::npos)
      << missing.output;
  EXPECT_FALSE(dir.Exists("h/cohort"));
}

}  // namespace
}  // namespace veltro::sim

// The warnings of the summary and its choice of top loci.
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <string>
#include <vector>

#include "report/summary.h"

namespace veltro {
namespace {

// A run of loci on one chromosome 1 cM apart whose statistics alternate
// between +z and -z: median 0, every deviation |z|, so the robust spread is
// 1.4826 |z|.
RunResults Alternating(int loci, double z, bool bothGroups, int cases, int controls) {
  RunResults results;
  results.bothGroups = bothGroups;
  results.log.cases = cases;
  results.log.controls = controls;
  // Locus l lies at l cM, so 60 loci end at 59 cM, well short of the length that draws a warning.
  for (int l = 0; l < loci; ++l) results.loci.push_back(LocusPlace{"1", static_cast<double>(l), -1, ""});
  std::vector<double> values;
  for (int l = 0; l < loci; ++l) values.push_back(l % 2 == 0 ? z : -z);
  results.statistics.push_back(Statistic{"cases", "cases-only", values, {}});
  // Both statistics get the same values, so a spread that is off must be reported for each of
  // them.
  if (bothGroups) results.statistics.push_back(Statistic{"casecontrol", "case-control", values, {}});
  return results;
}

// Looks for the text anywhere within any one warning, so tests can quote just the part they care
// about.
bool Mentions(const std::vector<std::string>& warnings, const std::string& text) {
  for (const std::string& warning : warnings) {
    if (warning.find(text) != std::string::npos) return true;
  }
  return false;
}

TEST(Summary, WarnsAboutWhatAPersonShouldCheck) {
  const double unitSpread = 1.0 / 1.4826;
  EXPECT_TRUE(RunWarnings(Alternating(60, unitSpread, true, 30, 30)).empty());

  EXPECT_TRUE(Mentions(RunWarnings(Alternating(60, unitSpread, true, 0, 30)), "no cases"));
  EXPECT_TRUE(Mentions(RunWarnings(Alternating(60, unitSpread, true, 30, 0)), "no controls"));
  EXPECT_TRUE(Mentions(RunWarnings(Alternating(60, unitSpread, false, 30, 12)), "12 controls, but WHICHTEST is not 2"));

  // Too wide a spread is an inflation, which the summary's notes explain
  // (InflationTest); too narrow a spread is a warning.
  EXPECT_TRUE(RunWarnings(Alternating(60, 2.0 * unitSpread, true, 30, 30)).empty());
  EXPECT_TRUE(Mentions(RunWarnings(Alternating(60, 0.5 * unitSpread, false, 30, 0)),
                       "cases-only statistic has a spread (1.4826 x median absolute deviation) of 0.50"));
  // Too few loci to judge the spread by.
  EXPECT_TRUE(RunWarnings(Alternating(10, 2.0 * unitSpread, true, 30, 30)).empty());

  RunResults centimorgans = Alternating(60, unitSpread, true, 30, 30);
  centimorgans.loci.back().positionCm = 612.0;
  EXPECT_TRUE(Mentions(RunWarnings(centimorgans), "Chromosome 1 is 6.1 Morgans long"));
}

// Loci on chromosomes "1" to "chromosomes", the same number on each.
void SpreadOver(int chromosomes, RunResults& results) {
  for (std::size_t l = 0; l < results.loci.size(); ++l) {
    results.loci[l].chromosome = std::to_string(1 + l * static_cast<std::size_t>(chromosomes) / results.loci.size());
  }
}

TEST(Summary, AnInflatedStatisticIsNamedFirstWithItsCausesAndNotCalledSignificant) {
  // Case-control z = +-1.349 at 88 loci on 22 chromosomes: z^2 = 1.82,
  // inflation 4.0 on every chromosome (jackknife error 0). Cases-only z of
  // unit spread: inflation 0.455 / 0.4549, not inflated.
  RunResults results = Alternating(88, 2.0 / 1.4826, true, 30, 30);
  SpreadOver(22, results);
  for (double& z : results.statistics.front().z) z = z > 0 ? 0.6745 : -0.6745;
  const Inflation judged = JudgeInflation(results.statistics.back(), results);
  EXPECT_NEAR(judged.value, (4.0 / (1.4826 * 1.4826)) / 0.4549, 1e-9);
  EXPECT_NEAR(judged.error, 0.0, 1e-9);
  EXPECT_TRUE(judged.inflated);

  const std::vector<std::string> notes = InflationNotes(results);
  ASSERT_EQ(notes.size(), 1u);
  const std::string& note = notes[0];
  EXPECT_EQ(note.rfind("The case-control statistic is inflated: its genomic inflation is 4.00", 0), 0u) << note;
  const std::size_t ld = note.find("linkage disequilibrium"), other = note.find("another sample"),
                    rate = note.find("wrong rate"), permutations = note.find("--permutations");
  EXPECT_TRUE(ld < other && other < rate && rate < permutations) << note;

  const std::string summary = FormatSummary(results);
  EXPECT_LT(summary.find("The case-control statistic is inflated"), summary.find("Cases 30, controls 30"));
  EXPECT_NE(summary.find("None is called significant, whatever its p-value"), std::string::npos);
}

TEST(Summary, InflationThatAShortMapExplainsIsNotCalledInflated) {
  // Chromosome 1 carries z^2 = 9, chromosomes 2 and 3 z^2 = 0.6: inflation
  // 0.6 / 0.4549 = 1.32 overall, but its jackknife error (6.2, see
  // InflationErrorIsTheJackknifeOverChromosomes) puts 1 well within reach.
  RunResults results = Alternating(60, 1.0, true, 30, 30);
  SpreadOver(3, results);
  for (std::size_t l = 0; l < 60; ++l) {
    results.statistics.back().z[l] = (l % 2 == 0 ? 1.0 : -1.0) * std::sqrt(l < 20 ? 9.0 : 0.6);
  }
  const Inflation judged = JudgeInflation(results.statistics.back(), results);
  EXPECT_NEAR(judged.value, 0.6 / 0.4549, 1e-9);
  EXPECT_FALSE(judged.inflated);
  // One chromosome has no error to weigh: the value alone decides.
  SpreadOver(1, results);
  EXPECT_TRUE(JudgeInflation(results.statistics.back(), results).inflated);
}

TEST(Summary, APermutationTestHeadsTheSummaryWithTheBootstrapBeside) {
  RunResults results = Alternating(4, 1.0, true, 3, 3);
  results.statistics.back().nullMaxima = {3.0, -2.0, 0.5};
  const std::vector<double> z = {0.5, -3.0, 1.0, 2.0}, p = {0.6, 0.01, 0.3, 0.05}, genome = {1, 0.02, 0.9, 0.2};
  results.permutation = {{"casecontrol_perm_z", z}, {"casecontrol_perm_p", p}, {"casecontrol_perm_p_genome", genome}};
  for (std::size_t l = 0; l < 4; ++l) results.loci[l].positionCm = 30.0 * static_cast<double>(l);  // 4 regions
  const Headline headline = ChooseHeadline(results);
  EXPECT_EQ(headline.statistic.z, z);
  EXPECT_EQ(headline.locusP, p);
  EXPECT_EQ(headline.genomeP, genome);
  EXPECT_EQ(headline.beside, &results.statistics.back());
  EXPECT_EQ(TopLoci(results, 2), (std::vector<std::size_t>{1, 3}));  // by the permutation z
  const std::string summary = FormatSummary(results);
  EXPECT_NE(summary.find("Top loci by the case-control permutation statistic, genome-wide p-value from the "
                         "permutations (the bootstrap case-control one beside)"),
            std::string::npos)
      << summary;
  const std::string caveat = "on real genotypes they are not exact";
  EXPECT_EQ(summary.find(caveat), std::string::npos) << summary;

  // Without it, the bootstrap statistic with the null data sets' p-value, said to be inexact on real
  // genotypes, and the permutation test named as the calibrated one.
  results.permutation.clear();
  const Headline bootstrap = ChooseHeadline(results);
  EXPECT_EQ(bootstrap.genomeSource, "null data sets");
  EXPECT_EQ(bootstrap.beside, nullptr);
  // |z| = 1 at every locus is reached by the maxima 3 and -2: (1 + 2) / (1 + 3).
  EXPECT_EQ(bootstrap.genomeP, (std::vector<double>{0.75, 0.75, 0.75, 0.75}));
  const std::string withoutPermutations = FormatSummary(results);
  EXPECT_NE(withoutPermutations.find(caveat), std::string::npos) << withoutPermutations;
  EXPECT_NE(withoutPermutations.find("--permutations 999 gives calibrated ones"), std::string::npos);

  // Cases only: the same caveat, and no permutation test to offer; without null data sets, no caveat.
  RunResults casesOnly = Alternating(4, 1.0, false, 3, 0);
  casesOnly.statistics.back().nullMaxima = {3.0, -2.0, 0.5};
  const std::string casesSummary = FormatSummary(casesOnly);
  EXPECT_NE(casesSummary.find(caveat), std::string::npos) << casesSummary;
  EXPECT_EQ(casesSummary.find("--permutations"), std::string::npos) << casesSummary;
  casesOnly.statistics.back().nullMaxima.clear();
  EXPECT_EQ(FormatSummary(casesOnly).find(caveat), std::string::npos);
}

TEST(Summary, TopLociAreTheLargestFiniteMagnitudesInMapOrderOnTies) {
  RunResults results = Alternating(6, 1.0, true, 3, 3);
  for (std::size_t l = 0; l < 6; ++l) results.loci[l].positionCm = 25.0 * static_cast<double>(l);
  results.statistics.back().z = {1.0, -4.0, NAN, 4.0, INFINITY, 2.5};
  EXPECT_EQ(TopLoci(results, 3), (std::vector<std::size_t>{1, 3, 5}));
  EXPECT_EQ(TopLoci(results, 10), (std::vector<std::size_t>{1, 3, 5, 0}));
}

// One locus per region: the best, the others within 20 cM of it on its
// chromosome left out, whatever their rank.
TEST(Summary, TopLociAreTheBestOfIndependentRegions) {
  const double unknown = NAN;
  const struct {
    const char* what;
    std::vector<std::string> chromosome;
    std::vector<double> cm;
    std::vector<double> z;
    std::vector<std::size_t> top;
  } cases[] = {
      {"one block", {"1", "1", "1", "1"}, {10, 15, 25, 30}, {3, 5, 4, 2}, {1}},
      {"just apart", {"1", "1", "1"}, {0, 20.5, 41}, {5, 4, 3}, {0, 1, 2}},
      {"within 20 cM of a taken locus, not of each other", {"1", "1", "1"}, {0, 15, 30}, {4, 5, 3}, {1}},
      {"same place, other chromosomes", {"1", "2", "2", "3"}, {50, 50, 55, 50}, {4, 3, 5, 1}, {2, 0, 3}},
      {"no map", {"1", "1", "1"}, {unknown, unknown, unknown}, {1, 3, 2}, {1, 2, 0}},
  };
  for (const auto& c : cases) {
    RunResults results = Alternating(static_cast<int>(c.z.size()), 1.0, true, 3, 3);
    for (std::size_t l = 0; l < c.z.size(); ++l) {
      results.loci[l].chromosome = c.chromosome[l];
      results.loci[l].positionCm = c.cm[l];
    }
    results.statistics.back().z = c.z;
    EXPECT_EQ(TopLoci(results, 10), c.top) << c.what;
  }
}

}  // namespace
}  // namespace veltro

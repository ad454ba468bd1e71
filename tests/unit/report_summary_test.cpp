// The warnings of the summary and its choice of top loci.
#include <gtest/gtest.h>

#include <cmath>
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
  // About 0.6745: multiplied by 1.4826 it gives a robust spread of 1, the value that must draw no
  // warning.
  const double unitSpread = 1.0 / 1.4826;
  // This run must be free of warnings, since the cases below vary its group sizes, spread or
  // positions and look for the warning that follows.
  EXPECT_TRUE(RunWarnings(Alternating(60, unitSpread, true, 30, 30)).empty());

  EXPECT_TRUE(Mentions(RunWarnings(Alternating(60, unitSpread, true, 0, 30)), "no cases"));
  EXPECT_TRUE(Mentions(RunWarnings(Alternating(60, unitSpread, true, 30, 0)), "no controls"));
  EXPECT_TRUE(Mentions(RunWarnings(Alternating(60, unitSpread, false, 30, 12)), "12 controls, but WHICHTEST is not 2"));

  const std::vector<std::string> wide = RunWarnings(Alternating(60, 2.0 * unitSpread, true, 30, 30));
  EXPECT_TRUE(Mentions(wide, "cases-only statistic has a spread (1.4826 x median absolute deviation) of 2.00"));
  EXPECT_TRUE(Mentions(wide, "case-control statistic has a spread"));
  EXPECT_TRUE(Mentions(RunWarnings(Alternating(60, 0.5 * unitSpread, false, 30, 0)), "of 0.50"));
  // Too few loci to judge the spread by.
  EXPECT_TRUE(RunWarnings(Alternating(10, 2.0 * unitSpread, true, 30, 30)).empty());

  RunResults centimorgans = Alternating(60, unitSpread, true, 30, 30);
  // Moving the last locus from 59 to 612 cM, with the first at 0, makes the chromosome 6.12
  // Morgans long, shown as 6.1.
  centimorgans.loci.back().positionCm = 612.0;
  EXPECT_TRUE(Mentions(RunWarnings(centimorgans), "Chromosome 1 is 6.1 Morgans long"));
}

TEST(Summary, TopLociAreTheLargestFiniteMagnitudesInMapOrderOnTies) {
  RunResults results = Alternating(6, 1.0, true, 3, 3);
  // With both groups present the last statistic is the case-control one. The cases-only values
  // stay at +1 and -1, so the ranking expected below can only come from the case-control values.
  results.statistics.back().z = {1.0, -4.0, NAN, 4.0, INFINITY, 2.5};
  // Loci 1 and 3 tie at magnitude 4 and keep their map order; locus 5 follows with 2.5.
  EXPECT_EQ(TopLoci(results, 3), (std::vector<std::size_t>{1, 3, 5}));
  // Asking for 10 gives only four, because the NaN at locus 2 and the infinity at locus 4 are left
  // out.
  EXPECT_EQ(TopLoci(results, 10), (std::vector<std::size_t>{1, 3, 5, 0}));
}

}  // namespace
}  // namespace veltro

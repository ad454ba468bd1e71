/*
 * Compares the allele codes listed in a results file's frequency tables with those of the recoded
 * data. The fixture holds the data side, and each test builds a results side with Layout.
 * AlleleMismatches returns the messages to print, none when the two agree, and RowOfAllele then
 * gives the table row of each allele. MatchResultsToData prints the messages and ends the run, so
 * its test goes through RunCaptured.
 */
#include "estimates/allele_match.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "console.h"
#include "messages.h"

namespace veltro {
namespace {

// Two loci of the recoded data: codes 5 then 2 (first appearance), and the
// single code 9; marker names "m1" and a name of the full kept length.
struct TwoLoci {
  Settings settings;
  AlleleCoding coding;
  std::vector<MarkerName> names;

  TwoLoci() {
    settings.NUMLOCI = 2;
    settings.MAXALLELES = 2;
    settings.MARKERNAMES = 1;
    coding.NumAlleles = {2, 1};
    // MAXALLELES slots per locus: 5 and 2 for the first, 9 and an unfilled slot for the second.
    // NumAlleles tells that the last 0 is not a code.
    coding.Translation = {5, 2, 9, 0};
    names.resize(2);
    // strcpy also writes the ending null, so the longer name below needs room for 15 characters.
    std::strcpy(names[0].data(), "m1");
    std::strcpy(names[1].data(), "chr1_rs123456x");  // 14 characters, all the data file keeps
  }
  std::vector<std::string> Mismatches(const ResultsLayout& results) const {
    return AlleleMismatches(settings, results, coding, names, "cohort", "cohort_f");
  }
};

// A locus is given as its marker name, the number of alleles it declares and the codes its rows
// list; the last two can differ.
ResultsLayout Layout(std::vector<ResultsLocus> loci) { return ResultsLayout{std::move(loci)}; }

TEST(AlleleMismatches, CodesInAnyOrderMatchAndGiveEachAlleleItsRow) {
  const TwoLoci data;
  const ResultsLayout inOrder = Layout({{"m1", 2, {"5", "2"}}, {"", 1, {"9"}}});
  // Three tolerated differences: an empty marker name is not compared, a longer name matches when
  // its first 14 characters do, and "+9" is read as the number 9.
  const ResultsLayout byCode = Layout({{"", 2, {"2", "5"}}, {"chr1_rs123456x_extra", 1, {"+9"}}});
  EXPECT_TRUE(data.Mismatches(inOrder).empty());
  EXPECT_TRUE(data.Mismatches(byCode).empty());
  // Allele 0 (code 5) is the first row, or the second when listed by code.
  EXPECT_EQ(RowOfAllele(data.settings, inOrder, data.coding), (std::vector<int>{0, 1, 0, 0}));
  // Two slots per locus, as in Translation. Code 5 is in row 1 and code 2 in row 0; code 9 is in
  // row 0 of its own table, and the unfilled slot is 0.
  EXPECT_EQ(RowOfAllele(data.settings, byCode, data.coding), (std::vector<int>{1, 0, 0, 0}));
}

TEST(AlleleMismatches, NameLocusMarkerAndCodes) {
  const std::string locus1 = "Locus 1 (marker m1): the results file cohort_f gives the allele codes ";
  struct Case {
    const char* name;
    ResultsLocus first;
    std::string message;
  };
  // Within a message, codes that are surplus or repeated come before those that are missing. For 5
  // 5 the declared count agrees with the data, so only the comparison of codes shows that 2 is
  // absent.
  const Case cases[] = {
      {"code missing", {"m1", 1, {"5"}},
       locus1 + "5, the data file cohort has 5 2; code 2 is missing from the results file."},
      {"code not in the data", {"m1", 2, {"5", "3"}},
       locus1 + "5 3, the data file cohort has 5 2; code 3 is not in the data file; code 2 is missing from the "
                "results file."},
      {"code listed twice", {"m1", 2, {"5", "5"}},
       locus1 + "5 5, the data file cohort has 5 2; code 5 is listed more than once; code 2 is missing from the "
                "results file."},
      {"fewer rows than declared", {"m1", 3, {"5", "2"}},
       locus1 + "5 2, the data file cohort has 5 2; it declares 3 alleles and lists 2."},
      {"another marker", {"m2", 2, {"5", "2"}},
       "Locus 1 (marker m1): the results file cohort_f names the marker \"m2\", the data file cohort \"m1\"."},
  };
  const TwoLoci data;
  for (const Case& c : cases) {
    // The second locus matches in each case, so exactly one message is expected, for the first.
    EXPECT_EQ(data.Mismatches(Layout({c.first, {"", 1, {"9"}}})), std::vector<std::string>{c.message}) << c.name;
  }
  // A wrong number of loci gives this message alone, with nothing about the second locus, which
  // has no table.
  EXPECT_EQ(data.Mismatches(Layout({{"m1", 2, {"5", "2"}}})),
            std::vector<std::string>{"The results file cohort_f gives frequency tables for 1 loci; the data file "
                                     "cohort has 2."});
}

TEST(AlleleMismatches, WithoutANamesRowOnlyCodesCount) {
  TwoLoci data;
  // The names stay in the fixture, but with this setting "other" is not compared with "m1", and
  // the messages give the locus number without a marker.
  data.settings.MARKERNAMES = 0;
  EXPECT_TRUE(data.Mismatches(Layout({{"other", 2, {"5", "2"}}, {"", 1, {"9"}}})).empty());
  EXPECT_EQ(data.Mismatches(Layout({{"", 2, {"5", "2"}}, {"", 1, {"8"}}})),
            std::vector<std::string>{"Locus 2: the results file cohort_f gives the allele codes 8, the data file "
                                     "cohort has 9; code 8 is not in the data file; code 9 is missing from the "
                                     "results file."});
}

TEST(MatchResultsToData, PrintsTheMismatchesThenStops) {
  const TwoLoci data;
  const auto call = testing_support::RunCaptured([&] {
    MatchResultsToData(data.settings, Layout({{"m1", 2, {"5", "2"}}, {"", 1, {"7"}}}), data.coding, data.names,
                       "cohort", "cohort_f");
  });
  EXPECT_TRUE(call.ended);
  // The first locus matches and prints nothing, so the output is the second locus's message and
  // then the closing text.
  EXPECT_EQ(call.output,
            "Locus 2 (marker chr1_rs123456x): the results file cohort_f gives the allele codes 7, the data file "
            "cohort has 9; code 7 is not in the data file; code 9 is missing from the results file.\n" +
                testing_support::kExitText);
}

}  // namespace
}  // namespace veltro

/*
 * Checks the driver's small services: writing a series to a file, finding its largest element,
 * printing the banner, ending the run, and obtaining and releasing arrays. Whatever may print or
 * end the run is called inside RunCaptured, which returns the text, the status and whether the run
 * ended; files go to a scratch folder. The failure paths share one ending, the text and status of
 * Kill, placed after a message that names the cause.
 */
#include "driver/veltro.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "console.h"
#include "resampling/statistics.h"
#include "scratch.h"

namespace veltro {
namespace {

using testing_support::RunCaptured;
using testing_support::ScratchDir;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Each value has five decimals and a blank after it, the last one included, so 0.123456 is rounded
// to 0.12346 and the line ends in a blank and a line feed.
TEST(SeriesFile, ValuesAreWrittenOnOneLineEachWithItsBlank) {
  ScratchDir dir;
  OutputRegistry outputs;
  const std::string name = (dir.path() / "out_acas").string();
  const auto call = RunCaptured([&] { SaveSeries(name, {0.5, -0.5, 2.0, 100.0, 0.123456}, 5, outputs); });
  EXPECT_EQ(dir.Read("out_acas"), "0.50000 -0.50000 2.00000 100.00000 0.12346 \n");
  EXPECT_EQ(call.output, "Output \"" + name + "\" created.\n");
  EXPECT_FALSE(call.ended);
}

// The count, not the size of the vector, decides how much is written. The second call reuses the
// name to show that the old content goes.
TEST(SeriesFile, OnlyTheFirstCountValuesAndAnEmptySeriesIsALineFeed) {
  ScratchDir dir;
  OutputRegistry outputs;
  const std::string name = (dir.path() / "s").string();
  RunCaptured([&] { SaveSeries(name, {1.0, 2.0, 3.0}, 2, outputs); });
  EXPECT_EQ(dir.Read("s"), "1.00000 2.00000 \n");
  const auto call = RunCaptured([&] { SaveSeries(name, {}, 0, outputs); });
  EXPECT_EQ(dir.Read("s"), "\n") << "an existing file is replaced, not appended to";
  EXPECT_EQ(call.output, "Output \"" + name + "\" created.\n");
}

// Non-finite values are padded to five characters plus the blank, and the sign of a NaN is
// dropped, which keeps the text independent of how a C library spells it.
TEST(SeriesFile, NonFiniteValuesKeepTheFieldWidthAndOneSpelling) {
  EXPECT_EQ(FormatSeriesValue(kNaN), "  nan ");
  EXPECT_EQ(FormatSeriesValue(-kNaN), "  nan ");
  EXPECT_EQ(FormatSeriesValue(kInf), "  inf ");
  EXPECT_EQ(FormatSeriesValue(-kInf), " -inf ");
  EXPECT_EQ(FormatSeriesValue(0.0), "0.00000 ");
  // 1e300 has 301 digits before the point; with the point, five decimals and the blank that makes
  // 308 characters, none of them cut.
  EXPECT_EQ(FormatSeriesValue(1e300).size(), 301u + 1u + 5u + 1u);
}

TEST(SeriesFile, AFileThatCannotBeCreatedIsNamedThenTheRunEnds) {
  ScratchDir dir;
  OutputRegistry outputs;
  // The parent folder does not exist and is not created by SaveSeries, so opening the file fails.
  const std::string name = (dir.path() / "missing-folder" / "out_acas").string();
  const auto call = RunCaptured([&] { SaveSeries(name, {1.0}, 1, outputs); });
  EXPECT_TRUE(call.ended);
  EXPECT_EQ(call.status, 1);
  EXPECT_EQ(call.output, "Unable to create the output file \"" + name +
                             "\".\n\nExiting the program due to error(s) listed above.\n\n");
}

// The result keeps its sign, and a tie goes to the earlier element: {2.5, -2.5} gives 2.5, the
// reverse order -2.5. NaN elements are passed over, and a series with nothing to compare gives 0.
TEST(FindAbsMax, KeepsTheFirstSignedElementOfLargestMagnitude) {
  struct Case {
    std::vector<double> series;
    double expected;
  };
  const Case cases[] = {
      {{0.3, -2.7, 2.7}, -2.7}, {{0.4, -0.9}, -0.9},   {{0.0, -0.0}, 0.0},   {{}, 0.0},
      {{2.5, -2.5}, 2.5},       {{-2.5, 2.5}, -2.5},   {{kNaN, 1.0}, 1.0},   {{kNaN, kNaN}, 0.0},
      {{1.0, -kInf}, -kInf},
  };
  for (const Case& c : cases) {
    const double result = FindAbsMax(c.series, static_cast<int>(c.series.size()));
    EXPECT_EQ(result, c.expected);
    // Needed because 0.0 and -0.0 compare equal; the sign bit tells them apart.
    EXPECT_EQ(std::signbit(result), std::signbit(c.expected));
  }
  EXPECT_EQ(FindAbsMax({1.0, 5.0}, 1), 1.0) << "only count elements are examined";
}

// Compares the start and the end of the banner and leaves the text between them free.
TEST(Banner, HasTheRulesVersionAndTitle) {
  const auto call = RunCaptured([] { Welcome(stdout); });
  const std::string rule(61, '-');
  const std::string expectedStart = "\n\n" + rule + "\n  Veltro 1.0 (September 2004) \n" +
                                    "  Software for Mapping by Admixture Linkage Disequilibrium  \n  ";
  ASSERT_EQ(call.output.substr(0, expectedStart.size()), expectedStart);
  const std::string expectedEnd = " \n" + rule + "\n\n\n";
  // Must come before the substr below: with a shorter output the unsigned subtraction would wrap
  // around and substr would throw.
  ASSERT_GE(call.output.size(), expectedEnd.size());
  EXPECT_EQ(call.output.substr(call.output.size() - expectedEnd.size()), expectedEnd);
}

TEST(Kill, PrintsTheExitMessageAndEndsWithStatusOne) {
  const auto call = RunCaptured([] { Kill(); });
  EXPECT_TRUE(call.ended);
  EXPECT_EQ(call.status, 1);
  EXPECT_EQ(call.output, "\nExiting the program due to error(s) listed above.\n\n");
}

TEST(Allocate, AnArrayBeyondMemoryIsReportedThenTheRunEnds) {
  // Three int-sized factors saturate beyond any vector's reach.
  const std::int64_t huge = CountOf({2147483647, 2147483647, 2147483647});
  // Starts with three elements, so that the empty array after the refusal shows that the old
  // content was given up.
  std::vector<double> array(3, 1.0);
  EXPECT_FALSE(TryAllocate(array, huge));
  EXPECT_TRUE(array.empty());
  const auto call = RunCaptured([&] { Allocate(array, huge); });
  EXPECT_TRUE(call.ended);
  EXPECT_EQ(call.status, 1);
  EXPECT_EQ(call.output,
            "Error in assigning memory (not enough space?)\n\nExiting the program due to error(s) listed above.\n\n");
  EXPECT_TRUE(TryAllocate(array, CountOf({4, -1})));  // a negative factor counts as 0
  EXPECT_TRUE(array.empty());
}

// The steps are numbered 0 to 10 in the order of the fields of ReleasableArrays. A present array
// prints "got here", an absent one "free error": translation and r are empty, hence errors 4 and
// 7. Step 6 has no array and follows the attempted flag. Step 10 reports an error although
// posteriors has four elements, because it depends on SITEBYSITE.
TEST(FreeAll, ReportsEachReleaseAndEachAbsentArray) {
  Settings settings;
  for (bool attempted : {true, false}) {
    SCOPED_TRACE(attempted ? "model group attempted" : "model group refused");
    GenotypeTable genotypes;
    ASSERT_TRUE(genotypes.TryAssignMissing(3));
    std::vector<int> translation, numAlleles(1);
    std::vector<double> distances(1), r, q(1), p(1), posteriors(4);
    std::vector<MarkerName> names(1);
    std::vector<IndividualInfo> individuals(1);
    // Holds pointers to the local arrays, so a release inside FreeAll is visible here afterwards.
    const ReleasableArrays arrays{&genotypes, &distances, &names, &individuals, &translation, &numAlleles,
                                  attempted,  &r,         &q,     &p,           &posteriors};
    const auto call = RunCaptured([&] { FreeAll(settings, arrays); });
    EXPECT_EQ(call.output,
              std::string("got here 0!!!\ngot here 1!!!\ngot here 2!!!\ngot here 3!!!\nfree error 4\n"
                          "got here 5!!!\n") +
                  (attempted ? "got here 6!!!\n" : "free error 6\n") +
                  "free error 7\ngot here 8!!!\ngot here 9!!!\nfree error 10\n"
                  "got here right to the very end!!!\n");
    EXPECT_TRUE(genotypes.empty());
    EXPECT_FALSE(posteriors.empty()) << "LocusPosteriors is released only with SITEBYSITE";
  }
}

}  // namespace
}  // namespace veltro

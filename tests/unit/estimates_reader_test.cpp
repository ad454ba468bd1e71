/*
 * Checks how an estimates text is turned into the rate, ancestry and frequency arrays, which
 * inputs are refused, and what is dumped for debugging. A Shape holds the settings and arrays that
 * one run needs and passes them to ReadEstimates, which takes the values as one sequence separated
 * by white space: rate, ancestry, then frequencies by locus, population and allele. Arrays start
 * with known marker values, so a test can tell stored slots from untouched ones. The
 * ReadParameters tests work in a scratch directory, because the dump has a fixed relative name.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "console.h"
#include "estimates/parser.h"
#include "scratch.h"

namespace veltro {
namespace {

using testing_support::CallResult;
using testing_support::RunCaptured;
using testing_support::ScratchDir;
using testing_support::TextStream;

// Closes the console text of each fatal error tested here, so exact comparisons append it after
// the specific messages.
const char kKillMessage[] = "\nExiting the program due to error(s) listed above.\n\n";

// A run shape: individuals, the allele count of each locus, the arrays.
struct Shape {
  Settings settings;
  AlleleCoding coding;
  std::vector<IndividualInfo> individuals;
  Estimates estimates;

  // The allele counts give the number of loci, while maxAlleles sets the room reserved per locus
  // and population. It must be at least the largest count, or a locus would not fit its slots.
  Shape(int inds, std::vector<int> alleles, int maxAlleles, int populations = 2) {
    settings.NUMINDS = inds;
    settings.NUMLOCI = static_cast<int>(alleles.size());
    settings.MAXPOPS = populations;
    settings.MAXALLELES = maxAlleles;
    // The move empties the parameter, so its size has to be taken before this line.
    coding.NumAlleles = std::move(alleles);
    individuals.resize(static_cast<std::size_t>(inds));
    // R and Q start at 0, and tests of refused files rely on R still being 0 to show that nothing
    // was stored.
    estimates.R.assign(static_cast<std::size_t>(inds), 0.0);
    // Q is stored individual by individual: with two populations, individual 2 occupies elements 2
    // and 3.
    estimates.Q.assign(static_cast<std::size_t>(inds) * static_cast<std::size_t>(populations), 0.0);
    // -1 marks the slots the reader must leave alone.
    estimates.P.assign(static_cast<std::size_t>(settings.NUMLOCI) * static_cast<std::size_t>(populations) *
                           static_cast<std::size_t>(AlleleSlots(settings)),
                       -1.0);
  }

  // Reads into the same arrays on each call, so a second Read on one Shape overwrites the first
  // and does not start from fresh markers.
  CallResult Read(const std::string& text, const std::string& name = "data_ests") {
    TextStream in(text);
    return RunCaptured([&] { ReadEstimates(in.get(), name, settings, coding, individuals, estimates); });
  }

  // Locus, population and allele count from 0. Going through FrequencyIndex keeps the tests
  // independent of how P is laid out.
  double P(int l, int k, int a) const { return estimates.P[FrequencyIndex(settings, l, k, a)]; }
};

// Two individuals; locus 1 with two alleles, locus 2 with three.
const char kTwoLoci[] =
    "0.5\n"
    "0.1 0.75\n"
    "0.3 0.7  0.6 0.4\r\n"
    "0.2 0.3 0.5\t0.25 0.25 0.5\n";

// The text holds 1 rate + 2 ancestry values + 2 x 2 + 2 x 3 frequencies = 13 values. Blanks, a
// tab, a CR LF and plain line ends separate them, and none of these may affect the result.
TEST(ReadEstimates, FillsRQAndPAtSinglePrecision) {
  Shape shape(2, {2, 3}, 3);
  const CallResult call = shape.Read(kTwoLoci);
  EXPECT_FALSE(call.ended);
  // (0.1f + 0.75f) / 2 in single precision.
  EXPECT_EQ(call.output, "Done. [ R=0.500000, Q=0.425000 ]\n");
  // The file has a single rate, which is copied to both individuals.
  EXPECT_EQ(shape.estimates.R, (std::vector<double>{0.5, 0.5}));
  // Element 1 is 1 - q formed in single precision: the float 0.9, not 1 - 0.1f in double.
  EXPECT_EQ(shape.estimates.Q[0], static_cast<double>(0.1f));
  // With two populations the file gives the first proportion and the second is derived from it.
  // The inequality below would fail to hold if the subtraction were done in double precision.
  EXPECT_EQ(shape.estimates.Q[1], static_cast<double>(0.9f));
  EXPECT_NE(shape.estimates.Q[1], 1.0 - static_cast<double>(0.1f));
  // 0.75 and 0.25 are exact in binary, so they can be compared without a cast from float.
  EXPECT_EQ(shape.estimates.Q[2], 0.75);
  EXPECT_EQ(shape.estimates.Q[3], 0.25);
  EXPECT_EQ(shape.P(0, 0, 0), static_cast<double>(0.3f));
  EXPECT_EQ(shape.P(0, 0, 1), static_cast<double>(0.7f));
  EXPECT_EQ(shape.P(0, 1, 0), static_cast<double>(0.6f));
  EXPECT_EQ(shape.P(0, 1, 1), static_cast<double>(0.4f));
  EXPECT_EQ(shape.P(0, 0, 2), -1.0);  // beyond the locus's alleles: untouched
  EXPECT_EQ(shape.P(1, 0, 2), 0.5);
  EXPECT_EQ(shape.P(1, 1, 0), 0.25);
  EXPECT_EQ(shape.P(1, 1, 2), 0.5);
}

TEST(ReadEstimates, MorePopulationsGiveEveryProportionOfAnIndividual) {
  // Three populations: each individual's three proportions as written, then
  // per locus the frequencies of population 1, 2 and 3 in turn.
  Shape shape(2, {2}, 2, 3);
  const CallResult call = shape.Read("4\n0.5 0.25 0.25\n0.125 0.375 0.5\n0.1 0.9 0.2 0.8 0.75 0.25\n");
  EXPECT_FALSE(call.ended) << call.output;
  EXPECT_EQ(shape.estimates.Q, (std::vector<double>{0.5, 0.25, 0.25, 0.125, 0.375, 0.5}));
  EXPECT_EQ(shape.P(0, 2, 0), 0.75);
  EXPECT_EQ(shape.P(0, 1, 1), static_cast<double>(0.8f));
  // Two proportions short: the count names the three per individual.
  const CallResult short_file = shape.Read("4\n0.5 0.25 0.25\n0.125\n0.1 0.9 0.2 0.8 0.75 0.25\n");
  EXPECT_NE(short_file.output.find("where 13 were expected (1 rate + 6 ancestry proportions + 3 x 2 allele "
                                   "frequencies)"),
            std::string::npos)
      << short_file.output;
}

// Averaging all three gives (0.2 + 0.9 + 0.4) / 3 = 0.5; leaving out the flagged second individual
// gives (0.2 + 0.4) / 2 = 0.3. The flag counts only while USEPOPINFO is on.
TEST(ReadEstimates, AverageLeavesOutFlaggedIndividualsWithPopulationInformation) {
  Shape shape(3, {1}, 1);
  shape.individuals[1].popflag = 1;
  const std::string text = "1\n0.2 0.9 0.4\n1 1\n";
  EXPECT_EQ(shape.Read(text).output, "Done. [ R=1.000000, Q=0.500000 ]\n");  // USEPOPINFO off: all three
  shape.settings.USEPOPINFO = 1;
  EXPECT_EQ(shape.Read(text).output, "Done. [ R=1.000000, Q=0.300000 ]\n");
  EXPECT_EQ(shape.estimates.Q[2], static_cast<double>(0.9f));  // still read
  // The value 2 shows that a flag other than 1 also excludes an individual. With all three
  // excluded the average has nothing to divide by, and "nan" is printed without ending the run.
  shape.individuals[0].popflag = shape.individuals[2].popflag = 2;
  EXPECT_EQ(shape.Read(text).output, "Done. [ R=1.000000, Q=nan ]\n");  // 0 / 0
}

// The sum is formed in single precision and compared with 1 exactly, so rounding alone can set off
// the warning. Ten times 0.1 ends one step above 1 and is reported as 1.000000, because six
// decimals hide the difference.
TEST(ReadEstimates, WarnsWhenASingleFrequencySumIsNotExactlyOne) {
  struct Case {
    std::vector<const char*> frequencies;
    const char* warnedSum;  // nullptr: no warning
  };
  const Case cases[] = {
      {{"0.1", "0.1", "0.1", "0.1", "0.1", "0.1", "0.1", "0.1", "0.1", "0.1"}, "1.000000"},  // one ulp above
      {{"0.01", "0.78", "0.21"}, "1.000000"},                                                // one ulp below
      {{"0.3", "0.7"}, nullptr},
      {{"0.2", "0.3", "0.5"}, nullptr},
      {{"1"}, nullptr},
      {{"0.999"}, "0.999000"},
  };
  for (const Case& c : cases) {
    const int alleles = static_cast<int>(c.frequencies.size());
    Shape shape(1, {alleles}, alleles);
    // The first population takes the case; the second sums to exactly 1.
    std::string text = "1 0.5\n";
    for (const char* f : c.frequencies) text += std::string(f) + " ";
    text += "\n1";
    // One 1 followed by zeros adds up without rounding, so a warning can come from the first
    // population alone.
    for (int a = 1; a < alleles; ++a) text += " 0";
    std::string expected = "Done. [ R=1.000000, Q=0.500000 ]\n";
    if (c.warnedSum != nullptr) {
      // The warning follows the "Done" line, so it is printed after the averages and the values
      // have already been accepted.
      expected += std::string("\n\n Error importing parms at locus 0: sum of alleles freqs in pop 0 is ") +
                  c.warnedSum + " \n";
    }
    EXPECT_EQ(shape.Read(text).output, expected) << text;
  }
}

// The sums are 1 for population 0 and 0.3 + 0.6 = 0.9 for population 1, both at the first locus.
// The warning calls these locus 0 and pop 1, whereas the range messages count from 1.
TEST(ReadEstimates, WarningCountsLocusAndPopulationFromZero) {
  Shape shape(1, {2, 1}, 2);
  const CallResult call = shape.Read("1 0.5  0.3 0.7  0.3 0.6  1 1");
  EXPECT_FALSE(call.ended);
  EXPECT_EQ(call.output,
            "Done. [ R=1.000000, Q=0.500000 ]\n"
            "\n\n Error importing parms at locus 0: sum of alleles freqs in pop 1 is 0.900000 \n");
  EXPECT_EQ(shape.P(0, 1, 1), static_cast<double>(0.6f));  // kept as read
}

// Two failures are told apart: a wrong number of values, and a word that is not a number. The
// second is reported even past the expected count, so "end" as value 7 gets its own message and is
// not counted as a surplus value. In "0.4x" and "1e" the whole word is refused, not just its tail.
TEST(ReadEstimates, RefusesAFileThatDoesNotMatchTheData) {
  // One individual, one locus of two alleles: 1 + 1 + 2 x 2 = 6 values.
  const std::string mismatch = " were expected (1 rate + 1 ancestry proportions + 2 x 2 allele frequencies);"
                               " it does not match the data file.\n";
  const std::string unreadable =
      " which is not a number; 6 values were expected (1 rate + 1 ancestry proportions + 2 x 2 allele "
      "frequencies) and ";
  struct Case {
    const char* text;
    std::string message;
  };
  const Case cases[] = {
      {"", "The estimates file \"run_ests\" holds 0 values where 6" + mismatch},
      {"0.5 0.1 0.3 0.7 0.6", "The estimates file \"run_ests\" holds 5 values where 6" + mismatch},
      {"0.5 0.1 0.3 0.7 0.6 0.4\n0.1\n", "The estimates file \"run_ests\" holds 7 values where 6" + mismatch},
      {"0.5\n0.1\n0.3 abc 0.6 0.4\n",
       "The estimates file \"run_ests\" holds \"abc\" as value 4 (line 3)," + unreadable +
           "3 were read before it; it does not match the data file.\n"},
      {"0.5 0.1 0.3 0.7 0.6 0.4x\n",
       "The estimates file \"run_ests\" holds \"0.4x\" as value 6 (line 1)," + unreadable +
           "5 were read before it; it does not match the data file.\n"},
      {"0.5 0.1 0.3 0.7 0.6 0.4 end\n",
       "The estimates file \"run_ests\" holds \"end\" as value 7 (line 1)," + unreadable +
           "6 were read before it; it does not match the data file.\n"},
      {"0.5 0.1 0.3 1e 0.6 0.4\n",
       "The estimates file \"run_ests\" holds \"1e\" as value 4 (line 1)," + unreadable +
           "3 were read before it; it does not match the data file.\n"},
  };
  for (const Case& c : cases) {
    Shape shape(1, {2}, 2);
    const CallResult call = shape.Read(c.text, "run_ests");
    EXPECT_TRUE(call.ended) << c.text;
    EXPECT_EQ(call.status, 1);
    EXPECT_EQ(call.output, c.message + kKillMessage) << c.text;
    // Checking the first slots of R and P is enough to show that storing had not begun, even where
    // the bad value comes last.
    EXPECT_EQ(shape.estimates.R[0], 0.0);  // nothing was used
    EXPECT_EQ(shape.P(0, 0, 0), -1.0);
  }
}

// Values that parse but cannot be estimates are refused before anything is
// stored, naming the value, what it is and its range.
TEST(ReadEstimates, RefusesValuesOutsideTheirRanges) {
  const std::string proportion = " as the ancestry proportion of individual 2, which must lie between 0 and 1.\n";
  const std::string rate = " as the rate, which must lie between 0 and 1000000.\n";
  struct Case {
    const char* text;  // two individuals, one locus of codes 7 and 3
    std::string message;
  };
  // The last case has two bad values and expects two messages before the closing text, so the
  // check goes through the values without stopping at the first. 1e39 is printed as "inf" because
  // the value has already been narrowed to single precision.
  const Case cases[] = {
      {"-0.1  0.5 0.5  0.5 0.5 0.5 0.5", "gives -0.1" + rate},
      {"1e30  0.5 0.5  0.5 0.5 0.5 0.5", "gives 1e+30" + rate},
      {"1e39  0.5 0.5  0.5 0.5 0.5 0.5", "gives inf" + rate},  // beyond single precision
      {"2  0.5 1.05  0.5 0.5 0.5 0.5", "gives 1.05" + proportion},
      {"2  0.5 -0.01  0.5 0.5 0.5 0.5", "gives -0.01" + proportion},
      // Summing to 1, so the sum warning alone would not notice them.
      {"2  0.5 0.5  0.5 0.5 -0.01 1.01",
       "gives -0.01 as the frequency of allele 7 at locus 1 in population 2, which must lie between 0 and 1.\n"
       "The estimates file \"run_ests\" gives 1.01 as the frequency of allele 3 at locus 1 in population 2, "
       "which must lie between 0 and 1.\n"},
      {"-1  2 0.5  0.5 0.5 0.5 0.5",
       "gives -1" + rate + "The estimates file \"run_ests\" gives 2 as the ancestry proportion of individual 1, "
       "which must lie between 0 and 1.\n"},
  };
  for (const Case& c : cases) {
    Shape shape(2, {2}, 2);
    // Maps an allele's position to its code: position 0 is 7 and position 1 is 3. The messages
    // name the code, so -0.01 in first place is reported for allele 7.
    shape.coding.Translation = {7, 3};
    const CallResult call = shape.Read(c.text, "run_ests");
    EXPECT_TRUE(call.ended) << c.text;
    EXPECT_EQ(call.output, "The estimates file \"run_ests\" " + c.message + kKillMessage) << c.text;
    EXPECT_EQ(shape.estimates.R[0], 0.0) << "nothing stored";
    EXPECT_EQ(shape.P(0, 0, 0), -1.0);
  }
  // Both limits are inclusive for proportions and frequencies, which take the values 0 and 1 here.
  // The rate is tried at 0 and then at 1000000.
  Shape bounds(2, {2}, 2);
  bounds.coding.Translation = {7, 3};
  EXPECT_FALSE(bounds.Read("0  0 1  0 1 1 0").ended) << "the bounds themselves are valid";
  EXPECT_FALSE(bounds.Read("1000000  0 1  0 1 1 0").ended);
}

// The rows of a locus are stored by the allele each belongs to; the sum
// warning adds them in allele order.
TEST(ReadEstimates, TakesEachLocusRowsInTheGivenOrder) {
  Shape shape(1, {2, 3}, 3);
  // Locus 1 keeps its order; locus 2 lists allele 0 last, allele 2 first.
  const std::vector<int> rowOfAllele = {0, 1, 0, 2, 1, 0};
  // Cutting before "0.75" keeps the rate and one ancestry value, which suits a single individual.
  // The frequencies follow in the new row order.
  TextStream in(std::string(kTwoLoci).substr(0, std::string(kTwoLoci).find("0.75")) +
                "0.3 0.7 0.6 0.4  0.5 0.2 0.3  0.5 0.25 0.25\n");
  // The other calls omit the last argument, and then each locus's rows are taken in the order of
  // its alleles.
  const CallResult call = RunCaptured(
      [&] { ReadEstimates(in.get(), "e", shape.settings, shape.coding, shape.individuals, shape.estimates, rowOfAllele); });
  EXPECT_FALSE(call.ended) << call.output;
  EXPECT_EQ(shape.P(0, 0, 0), static_cast<double>(0.3f));
  EXPECT_EQ(shape.P(0, 1, 1), static_cast<double>(0.4f));
  EXPECT_EQ(shape.P(1, 0, 0), static_cast<double>(0.3f));
  EXPECT_EQ(shape.P(1, 0, 1), static_cast<double>(0.2f));
  EXPECT_EQ(shape.P(1, 0, 2), static_cast<double>(0.5f));
  EXPECT_EQ(shape.P(1, 1, 0), static_cast<double>(0.25f));
  EXPECT_EQ(shape.P(1, 1, 2), static_cast<double>(0.5f));
}

// A file linked to a device of endless NUL bytes holds one word that never
// ends; it is refused once it is longer than any number.
TEST(ReadEstimates, AnEndlessWordIsRefused) {
  // The device supplies NUL bytes without end, and a NUL is not white space, so the word is never
  // closed. A reader that collected the whole word first would not return.
  std::FILE* zeros = std::fopen("/dev/zero", "r");
  ASSERT_NE(zeros, nullptr);
  Shape shape(1, {2}, 2);
  const CallResult call =
      RunCaptured([&] { ReadEstimates(zeros, "run_ests", shape.settings, shape.coding, shape.individuals, shape.estimates); });
  std::fclose(zeros);
  EXPECT_TRUE(call.ended);
  EXPECT_NE(call.output.find("as value 1 (line 1), which is not a number"), std::string::npos) << call.output;
}

// The six words cover a plus sign, an exponent in either case, a point with no digit before or
// after it, and a negative zero. "-0" must also pass the range check, as it compares equal to 0.
TEST(ReadEstimates, AcceptsEveryDecimalForm) {
  Shape shape(1, {2}, 2);
  const CallResult call = shape.Read("+2.5E-1 .5 1. -0 1e0 0e5");
  EXPECT_FALSE(call.ended);
  EXPECT_EQ(shape.estimates.R[0], 0.25);
  EXPECT_EQ(shape.estimates.Q[0], 0.5);
  EXPECT_EQ(shape.P(0, 1, 0), 1.0);
}

// The file stores a locus population by population, but the dump prints one row per allele with a
// column per population. Locus 1, read as 0.3, 0.7, 0.6, 0.4, thus appears as "0.300 0.600" and
// "0.700 0.400". Individuals and loci are numbered from 1 here.
TEST(WriteDebugDump, DumpsQAndTheFrequencyTable) {
  Shape shape(2, {2, 3}, 3);
  shape.Read(kTwoLoci);
  std::FILE* out = std::tmpfile();
  WriteDebugDump(out, shape.settings, shape.coding, shape.estimates);
  // The dump was just written to this stream, so it must be rewound before it can be read back
  // from the start.
  std::rewind(out);
  std::string dump;
  for (int c; (c = std::fgetc(out)) != EOF;) dump.push_back(static_cast<char>(c));
  std::fclose(out);
  EXPECT_EQ(dump,
            "Q[1]=0.100000   1-Q[1]=0.900000 \n"
            "Q[2]=0.750000   1-Q[2]=0.250000 \n"
            "Locus 1 : \n"
            "2 allele(s) \n"
            "0.300 0.600 \n"
            "0.700 0.400 \n"
            "\n"
            "Locus 2 : \n"
            "3 allele(s) \n"
            "0.200 0.250 \n"
            "0.300 0.250 \n"
            "0.500 0.500 \n"
            "\n");
}

// Runs a body with the working directory moved into a scratch folder, where
// "debugdatain" is written.
class InScratchDir : public ::testing::Test {
 protected:
  void SetUp() override {
    // The working directory belongs to the whole process, so the old one is recorded before the
    // change and can be restored for later tests.
    saved_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_.path());
  }
  // This runs before the fixture's members are destroyed, so the process has left the scratch
  // folder by the time dir_ goes away.
  void TearDown() override { std::filesystem::current_path(saved_); }

  ScratchDir dir_;
  std::filesystem::path saved_;
  OutputRegistry outputs;
};

using ReadParametersTest = InScratchDir;

// One individual and one locus with one allele need 1 + 1 + 2 x 1 = 4 values. The file name is
// announced before reading, and the dump then shows the values as stored.
TEST_F(ReadParametersTest, ReadsTheFileAndWritesTheDump) {
  Shape shape(1, {1}, 1);
  dir_.Write("d_ests", "0.25\n0.5\n1\n1\n");
  const CallResult call = RunCaptured(
      [&] { ReadParameters(shape.settings, "d_ests", shape.coding, {}, shape.individuals, shape.estimates, outputs); });
  EXPECT_FALSE(call.ended);
  EXPECT_EQ(call.output, "Reading parameters from \"d_ests\" ... \nDone. [ R=0.250000, Q=0.500000 ]\n");
  EXPECT_EQ(dir_.Read("debugdatain"), "Q[1]=0.500000   1-Q[1]=0.500000 \nLocus 1 : \n1 allele(s) \n1.000 1.000 \n\n");
}

TEST_F(ReadParametersTest, AnUncreatableDumpIsAWarningOnly) {
  Shape shape(1, {1}, 1);
  dir_.Write("d_ests", "0.25\n0.5\n1\n1\n");
  // A directory of that name prevents the dump file from being created, while the estimates file
  // itself stays readable.
  std::filesystem::create_directory(dir_.path() / "debugdatain");
  const CallResult call = RunCaptured(
      [&] { ReadParameters(shape.settings, "d_ests", shape.coding, {}, shape.individuals, shape.estimates, outputs); });
  EXPECT_FALSE(call.ended);
  EXPECT_EQ(call.output,
            "Reading parameters from \"d_ests\" ... \nDone. [ R=0.250000, Q=0.500000 ]\n"
            "\n\n Warning: cannot create the file \"debugdatain\"; the estimates as read are not dumped.\n");
  // The dump is an extra for debugging, so its failure leaves the estimates already read in place
  // and the run goes on.
  EXPECT_EQ(shape.estimates.R[0], 0.25);
}

// The announcement is printed before the file is opened, so it precedes the error text. The run
// ends before the dump is created, which the last check confirms.
TEST_F(ReadParametersTest, AMissingFileIsFatal) {
  Shape shape(1, {1}, 1);
  const CallResult call = RunCaptured(
      [&] { ReadParameters(shape.settings, "none_ests", shape.coding, {}, shape.individuals, shape.estimates, outputs); });
  EXPECT_TRUE(call.ended);
  EXPECT_EQ(call.status, 1);
  EXPECT_EQ(call.output, std::string("Reading parameters from \"none_ests\" ... \n\n\n Unable to open the file "
                                     "none_ests.\n") +
                             kKillMessage);
  EXPECT_FALSE(dir_.Exists("debugdatain"));
}

}  // namespace
}  // namespace veltro

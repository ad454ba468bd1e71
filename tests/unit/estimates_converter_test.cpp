/*
 * Feeds small results texts through ConvertResults and parseKinfoldOut and compares the exact
 * console text, exit status and estimates they produce. Most cases go through Convert, which wraps
 * the text in a stream, captures the run and reads back a temporary output file. The texts follow
 * one sequence that the converter walks line by line: counts, rate, a table heading, ancestry
 * rows, a blank line, then allele tables closed by "Here" or the end of the file. The data's shape
 * is passed separately, because it bounds the allele counts that the results may declare.
 */
#include <gtest/gtest.h>

#include <algorithm>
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

// Both halves are filled even when the run ends early, so a test can check what had been written
// before a refusal.
struct Conversion {
  CallResult call;        // console output and how the call ended
  std::string estimates;  // what was written as the estimates file
};

// The data's shape: individuals and allele copies per locus.
Settings DataShape(int individuals, int copies) {
  // Fields not set here keep the defaults of Settings. MAXPOPS is one of them, and the tests that
  // need another number of populations set it themselves.
  Settings settings;
  settings.NUMINDS = individuals;
  settings.LINES = copies;
  return settings;
}

// The default shape allows 4 x 2 = 8 alleles per locus, enough for the tables of the tests that do
// not pass their own shape.
Conversion Convert(const std::string& results, const Settings& data = DataShape(4, 2)) {
  TextStream in(results);
  std::FILE* out = std::tmpfile();
  Conversion conversion;
  // RunCaptured returns here even if the body ends the run, so the temporary file can still be
  // read and closed below.
  conversion.call = RunCaptured([&] { ConvertResults(data, in.get(), "run_f", out); });
  // The stream was last used for writing. C requires a repositioning call before reading from it,
  // and the reading must start at the first byte.
  std::rewind(out);
  // The variable is an int because EOF lies outside the range of byte values; a char could confuse
  // the two.
  for (int c; (c = std::fgetc(out)) != EOF;) conversion.estimates.push_back(static_cast<char>(c));
  std::fclose(out);
  return conversion;
}

// The rate is 2^24 + 1, the first positive whole number that single precision cannot hold, so a
// rate narrowed to float would show up as 16777216. The last line is the heading after which
// ancestry rows are expected.
const char kHead[] =
    "Clustering results\n"
    "\n"
    "3 individuals\n"
    "2 loci\n"
    "2 populations assumed\n"
    "Mean value of r = 16777217\n"
    "\n"
    "Label (%Miss) Pop:  Inferred clusters\n";

// Console lines appear in the order in which the header gives their values. The rate is printed
// with six decimals and still ends in 7, which shows double precision.
const char kConsole[] =
    "Individual     3\n"
    "Markers        2\n"
    "Populations    2\n"
    "Jump rate      16777217.000000\n";

// For two populations an ancestry row is written as one number: population field 1 gives 0, field
// 2 gives 1, and another value gives the first proportion, here 0.250000. Each allele table is
// turned on its side, so the rows (0.3, 0.6) and (0.7, 0.4) come out as 0.3, 0.7 for population 1
// and then 0.6, 0.4 for population 2. The "missing data" line adds nothing, and the table after
// "Here" is ignored.
TEST(ConvertResults, WritesRateProportionsAndFrequenciesPopulationByPopulation) {
  const std::string results = std::string(kHead) +
                              "  1 (0) 1 :  0.990 0.010\n"
                              "  2 (5) 2 :  0.010 0.990\n"
                              "  3 (0) 3 :  0.250 0.750\n"
                              "\n"
                              "Locus 1 :\n"
                              "2 alleles\n"
                              "missing data 5%\n"
                              "1 0.300 0.600\n"
                              "2 0.700 0.400\n"
                              "\n"
                              "Locus 2 :\n"
                              "3 alleles\n"
                              "1 0.25 0.75\n"
                              "2 16777217 0.125\n"
                              "3 0.25 0.125\n"
                              "\n"
                              "Here ends the file\n"
                              "4 alleles\n"
                              "1 0.5 0.5\n";
  const Conversion c = Convert(results);
  EXPECT_FALSE(c.call.ended);
  EXPECT_EQ(c.call.output, kConsole);
  // The rate is converted at double precision, the frequencies at single
  // precision (16777217 is not a float; it becomes 16777216).
  EXPECT_EQ(c.estimates,
            "16777217.000000\n"
            "0\n1\n0.250000\n"
            "0.300000\n0.700000\n0.600000\n0.400000\n"
            "0.250000\n16777216.000000\n0.250000\n0.750000\n0.125000\n0.125000\n");
}

// The same results written with CR LF line ends, or with tabs between the
// fields of its tables, convert to the same estimates.
TEST(ConvertResults, CrLfLineEndsAndTabsInTheTablesReadLikeLfAndBlanks) {
  // The second individual has population field 3, so its proportion 0.125 must be parsed. The
  // first would give 0 whatever its proportions were.
  const std::string results = std::string(kHead) +
                              "  1 (0) 1 :  0.990 0.010\n"
                              "  2 (5) 3 :  0.125 0.875\n"
                              "\n"
                              "Locus 1 : m1\n"
                              "2 alleles\n"
                              "1 0.300 0.600\n"
                              "2 0.700 0.400\n"
                              "\n"
                              "Here ends the file\n";
  const std::string expected =
      "16777217.000000\n0\n0.125000\n0.300000\n0.700000\n0.600000\n0.400000\n";
  std::string crlf;
  // Each line feed becomes two characters and the other characters are copied, so the two texts
  // differ in their line ends alone.
  for (char c : results) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  std::string tabs = results;
  // Just the table rows get tabs. The header, the locus line and the allele counts keep their
  // blanks, as the rules that recognise them are not under test here.
  for (const char* row : {"  1 (0) 1 :  0.990 0.010", "  2 (5) 3 :  0.125 0.875", "1 0.300 0.600", "2 0.700 0.400"}) {
    std::string tabbed = row;
    std::replace(tabbed.begin(), tabbed.end(), ' ', '\t');
    // Swapping blanks for tabs keeps the length, so one size serves for both the part removed and
    // the part put in. Each row must occur in the text exactly as listed above, or find returns
    // npos and replace throws.
    tabs.replace(tabs.find(row), tabbed.size(), tabbed);
  }
  for (const std::string& text : {results, crlf}) {
    const Conversion c = Convert(text);
    EXPECT_FALSE(c.call.ended);
    EXPECT_EQ(c.estimates, expected);
  }
  const Conversion tabbed = Convert(tabs);
  EXPECT_EQ(tabbed.estimates, expected) << tabs;
}

// A value where a number is expected must be one; a missing value still
// reads as 0.
TEST(ConvertResults, AValueThatIsNotANumberEndsTheRunWithStatusOne) {
  const std::string head = "1 individual\n1 loci\n";
  struct Case {
    std::string text;
    std::string message;
  };
  // Line numbers count blank lines too: rate 3, heading 4, ancestry row 5, blank 6, "2 alleles" 7,
  // first row 8, second row 9. The words "0x10" and "nan" are included because the C library's
  // strtod accepts both, while the converter must refuse them. "0.5e" checks that a valid start is
  // not enough, since the whole word has to be a number.
  const Case cases[] = {
      {head + "Mean value of r = n/a\n", "\"n/a\" as the rate (line 3), which is not a number"},
      {head + "Mean value of r = 1\nMiss Pop\n1 (0) 3 : 0x10 0.5\n",
       "\"0x10\" as the ancestry proportion of individual 1 (line 5), which is not a number"},
      {head + "Mean value of r = 1\nMiss Pop\n1 (0) 3 : 0.5\n\n2 alleles\n4 0.5 0.5\n2 nan 0.5\n",
       "\"nan\" as the frequency in population 1 of allele 2 (row 2 of locus 1) (line 9), which is not a number"},
      {head + "Mean value of r = 1\nMiss Pop\n1 (0) 3 : 0.5\n\n2 alleles\n4 0.5 0.5\n2 0.5 0.5e\n",
       "\"0.5e\" as the frequency in population 2 of allele 2 (row 2 of locus 1) (line 9), which is not a number"},
      {head + "Mean value of r = 1\nMiss Pop\n1 (0) 3 : 0.5\n\n2 alleles\nA 0.5 0.5\n",
       "\"A\" as the allele code of row 1 of locus 1 (line 8), which is not a whole number"},
  };
  for (const Case& c : cases) {
    const Conversion conversion = Convert(c.text);
    EXPECT_TRUE(conversion.call.ended) << c.text;
    EXPECT_EQ(conversion.call.status, 1);
    // The message is searched for rather than compared whole, because the header lines read before
    // the bad value have already been printed.
    EXPECT_NE(conversion.call.output.find("The kinfold output file run_f holds " + c.message + ".\n"),
              std::string::npos)
        << conversion.call.output;
  }
}

// The converter keeps what it needs to match the frequency rows to the
// data's alleles later: each locus's marker name, declared count and codes.
TEST(ConvertResults, KeepsTheMarkerNamesAndAlleleCodesOfEveryLocus) {
  // The name "rs12 " carries a trailing blank and the code 12 a leading one, and both must be
  // trimmed. Locus 2 has no name and declares three alleles but lists one row.
  TextStream in("2 individuals\n2 loci\nMean value of r = 1\nMiss Pop\n1 (0) 3 : 0.5\n\n"
                "Locus 1 : rs12 \n2 alleles\n0.0% missing data\n 12 0.5 0.5\n-3 0.5 0.5\n\n"
                "Locus 2 :\n3 alleles\n7 1 1\n\nHere\n");
  std::FILE* out = std::tmpfile();
  ResultsLayout layout;
  // The result is assigned inside the body, so a run that ended early would leave layout empty.
  RunCaptured([&] { layout = ConvertResults(DataShape(2, 2), in.get(), "run_f", out); });
  std::fclose(out);
  // This must stop the test on a mismatch, because the lines below index both elements.
  ASSERT_EQ(layout.loci.size(), 2u);
  EXPECT_EQ(layout.loci[0].name, "rs12");
  EXPECT_EQ(layout.loci[0].alleles, 2);
  // Codes are kept as text in row order, including the sign.
  EXPECT_EQ(layout.loci[0].codes, (std::vector<std::string>{"12", "-3"}));
  EXPECT_EQ(layout.loci[1].name, "");
  EXPECT_EQ(layout.loci[1].alleles, 3);
  // One code against a declared count of 3: the list holds the rows that were present and is not
  // padded.
  EXPECT_EQ(layout.loci[1].codes, (std::vector<std::string>{"7"}));
}

// A locus is held back until its table is complete, because its columns are written one after the
// other. Here neither a blank line nor "Here" closes the table, so reaching the end of the file
// has to write it.
TEST(ConvertResults, LocusInProgressIsWrittenWhenTheFileEndsWithoutHere) {
  const Conversion c = Convert(std::string(kHead) +
                               "  1 (0) 3 : 0.5 0.5\n"
                               "\n"
                               "2 alleles\n"
                               "1 0.25 0.75\n"
                               "2 0.75 0.25\n");
  EXPECT_FALSE(c.call.ended);
  EXPECT_EQ(c.estimates, "16777217.000000\n0.500000\n0.250000\n0.750000\n0.750000\n0.250000\n");
}

// The count is printed before it is checked, so "Populations    3" appears. The rate line is never
// reached, which is why the console has no jump rate and the estimates file stays empty.
TEST(ConvertResults, ThreePopulationsEndTheRunWithStatusOne) {
  const Conversion c = Convert(
      "4 individuals\n"
      "2 loci\n"
      "3 populations assumed\n"
      "Mean value of r = 2.5\n");
  EXPECT_TRUE(c.call.ended);
  EXPECT_EQ(c.call.status, 1);
  // Its own message only: no exit message of a fatal error.
  EXPECT_EQ(c.call.output,
            "Individual     4\n"
            "Markers        2\n"
            "Populations    3\n"
            "\n\nThis version of Veltro could only handle MAXPOPS=2 case\n\n");
  EXPECT_EQ(c.estimates, "");
}

TEST(ConvertResults, EachLineServesOneRuleAndThePopulationLineIsOptional) {
  // The first line matches three rules but serves only the first, so its
  // population count is never tested; huge counts saturate.
  const Conversion c = Convert(
      "4 individuals, 3 loci, 5 populations assumed\n"
      "99999999999999999999 loci\n"
      "Mean value of r = 0.0000004\n"
      "Miss Pop\n"
      "1 (0) 3 : 0.125\n");
  EXPECT_FALSE(c.call.ended);
  // The locus count is cut to 2147483647, the largest 32-bit int. There is no "Populations" line,
  // since no line served that rule.
  EXPECT_EQ(c.call.output,
            "Individual     4\n"
            "Markers        2147483647\n"
            "Jump rate      0.000000\n");
  EXPECT_EQ(c.estimates, "0.000000\n0.125000\n");
}

// The filler fills the first piece exactly, so "12 individuals" starts the second piece and is
// read as a header line.
TEST(ConvertResults, LinesLongerThan255CharactersAreReadAsSeveralLines) {
  // The first piece of a line is 255 characters; the rest is a line of its own.
  const std::string filler(255, 'x');
  const std::string row = "1 0.25 0.75";
  // The row is 11 characters long, so 244 blanks bring it to 255 and "2 0.5 0.5" begins a new
  // piece. Read as one line, the table would lack its second row and 0.000000 would be written for
  // it.
  const std::string longRow = row + std::string(255 - row.size(), ' ') + "2 0.5 0.5\n";
  const Conversion c = Convert(filler + "12 individuals\n" +
                               "2 loci\n"
                               "Mean value of r = 1\n"
                               "Miss Pop\n"
                               "\n"
                               "2 alleles\n" +
                               longRow + "\nHere\n");
  EXPECT_EQ(c.call.output,
            "Individual     12\n"
            "Markers        2\n"
            "Jump rate      1.000000\n");
  EXPECT_EQ(c.estimates, "1.000000\n0.250000\n0.500000\n0.750000\n0.500000\n");
}

// Wraps one line into a results file: the rate line or an ancestry line.
std::string WithRateLine(const std::string& line) {
  // The text stops after the table heading, so the rate is the one value written and the whole
  // estimates file can be compared with it.
  return "1 individual\n1 loci\n" + line + "Miss Pop\n";
}
// The given line brings its own line end, so the "\n" before "Here" forms the blank line after the
// ancestry table. The fixed rate adds "1.000000" ahead of the value under test.
std::string WithAncestryLine(const std::string& line) {
  return "1 individual\n1 loci\nMean value of r = 1\nMiss Pop\n" + line + "\nHere\n";
}

struct LineCase {
  const char* line;
  const char* written;  // what the estimates file holds for it
};

// In "r =3.25= 7" the second "=" ends the value, so the 7 is not read. A missing "=" is treated as
// a missing value and gives 0, in contrast to text that is present but not a number, which ends
// the run.
TEST(ConvertResults, RateIsTheTextBetweenTheFirstTwoEqualsSigns) {
  const LineCase cases[] = {
      {"Mean value of r = 2.5000\n", "2.500000\n"},
      {"Mean value of r = 0.0000004\n", "0.000000\n"},  // below half a millionth
      {"Mean value of r =3.25= 7\n", "3.250000\n"},
      {"Mean value of r: 1.5\n", "0.000000\n"},  // no "=": read as 0
  };
  for (const LineCase& c : cases) {
    EXPECT_EQ(Convert(WithRateLine(c.line)).estimates, c.written) << c.line;
  }
}

// Fields 1 and 2 fix the result at 0 and 1, so the proportions are not written for them. For field
// 3 the colon may touch the field, be doubled, stand between the proportions or be absent; in
// "::0.4:0.6" the first proportion is still 0.4. The leading 5 exceeds the declared single
// individual and has no effect.
TEST(ConvertResults, AncestryLineFollowsThePopulationFieldAndTheColonRule) {
  const LineCase cases[] = {
      {"5 (0) 1 : 0.3 0.7\n", "0\n"},
      {"5 (0) 2 : 0.3 0.7\n", "1\n"},
      {"5 (0) 1: 0.3 0.7\n", "0\n"},
      {"5 (0) 3 : 0.25 0.75\n", "0.250000\n"},
      {"5 (0) 3: 0.25 0.75\n", "0.250000\n"},
      {"5 (0) 3 ::0.4:0.6\n", "0.400000\n"},
      {"5 (0) 3 0.35 0.65\n", "0.350000\n"},
      {"5\t(0)\t1\t:\t0.3\t0.7\n", "0\n"},  // tabs separate fields like blanks
      {"5\t(0)\t3\t:\t0.3\t0.7\n", "0.300000\n"},
      // Malformed lines: extra blanks before the colon are passed over, and a
      // missing field or proportion reads as 0.
      {"5 (0) 3  : 0.25 0.75\n", "0.250000\n"},
      {"5 (0) 3 :\n", "0.000000\n"},
      {"5 (0) 3\n", "0.000000\n"},
      {"5 (0)\n", "0.000000\n"},
  };
  for (const LineCase& c : cases) {
    EXPECT_EQ(Convert(WithAncestryLine(c.line)).estimates, std::string("1.000000\n") + c.written) << c.line;
  }
}

// The header declares one locus, yet the first text has two tables and both are written: the
// number of tables found decides, not the declared count. "1 allele" in the singular is recognised
// as well.
TEST(ConvertResults, FrequencyTablesWithMissingFieldsOrSurplusRows) {
  const std::string head = "1 individual\n1 loci\nMean value of r = 1\nMiss Pop\n\n";
  // A short row reads its missing frequency as 0; rows beyond the count are
  // ignored; rows the table lacks are written as 0.
  EXPECT_EQ(Convert(head + "2 alleles\n1 0.5\n2 0.25 0.75\n3 0.9 0.9\n\n1 allele\n\nHere\n").estimates,
            "1.000000\n0.500000\n0.250000\n0.000000\n0.750000\n0.000000\n0.000000\n");
  // With one row for three declared alleles, each population gets its value followed by two zeros:
  // 0.5, 0, 0 and again 0.5, 0, 0. The number of values therefore follows the declared count.
  EXPECT_EQ(Convert(head + "3 alleles\n1 0.5 0.5\n\nHere\n").estimates,
            "1.000000\n0.500000\n0.000000\n0.000000\n0.500000\n0.000000\n0.000000\n");
}

// Six alleles are accepted and seven refused. The first table in the head is valid, so the refusal
// must name locus 2, which is numbered by its place among the tables.
TEST(ConvertResults, AnAlleleCountBeyondTheCopiesOfTheDataEndsTheRunWithStatusOne) {
  // Three diploid individuals: at most 6 alleles per locus.
  const std::string head = "3 individuals\n1 loci\nMean value of r = 1\nMiss Pop\n\n1 allele\n1 1 1\n\n";
  const std::string refusal = " alleles for locus 2, more than the 6 allele copies per locus of the data "
                              "(3 individuals x 2); it does not match the data file.\n";
  const std::string console = "Individual     3\nMarkers        1\nJump rate      1.000000\n";
  // The output is the whole expected console text. A case whose text equals the plain console is
  // one that converts, and anything longer is a refusal.
  struct Case {
    const char* table;
    std::string output;
  };
  // The third count exceeds an int and is cut to 2147483647 before the comparison, so it is
  // refused by the same test as 7 instead of wrapping round to a smaller number.
  const Case cases[] = {
      {"6 alleles\n1 0.5 0.5\n\nHere\n", console},
      {"7 alleles\n1 0.5 0.5\n\nHere\n", console + "The kinfold output file run_f gives 7" + refusal},
      {"99999999999 alleles\n\nHere\n", console + "The kinfold output file run_f gives 2147483647" + refusal},
  };
  for (const Case& c : cases) {
    const Conversion conversion = Convert(head + c.table, DataShape(3, 2));
    ASSERT_EQ(conversion.call.output, c.output) << c.table;  // stop before the huge count if unrefused
    EXPECT_EQ(conversion.call.ended, c.output != console);
    EXPECT_EQ(conversion.call.status, conversion.call.ended ? 1 : 0);
  }
}

// Estimates are read back at single precision: a value beyond it would be
// written as "inf", a line the estimates reader does not take for a number.
TEST(ConvertResults, AValueBeyondSinglePrecisionEndsTheRunWithStatusOne) {
  // Each case puts one value at the limit in one of three places and keeps the other two ordinary,
  // so the message can be tied to that place.
  struct Case {
    const char* rate;
    const char* proportion;
    const char* frequency;
    std::string refusal;  // empty: converted
  };
  const Case cases[] = {
      {"1e300", "0.5", "0.5", "\"1e300\" as the rate (line 3)"},
      {"2", "1e39", "0.5", "\"1e39\" as the ancestry proportion of individual 1 (line 5)"},
      {"2", "0.5", "0.880E56",
       "\"0.880E56\" as the frequency in population 1 of allele 1 (row 1 of locus 1) (line 8)"},
      {"2", "0.5", "3.4e38", ""},  // below the largest single-precision value, about 3.40282e38
  };
  for (const Case& c : cases) {
    const std::string results = std::string("1 individuals\n1 loci\nMean value of r = ") + c.rate +
                                "\nMiss Pop\n1 (0) 3 : " + c.proportion + " 0.5\n\n2 alleles\n1 " + c.frequency +
                                " 0.5\n2 0.5 0.5\n\nHere\n";
    const Conversion conversion = Convert(results, DataShape(1, 2));
    SCOPED_TRACE(results);
    EXPECT_EQ(conversion.call.ended, !c.refusal.empty());
    // This holds for the refused cases too: the value is checked before it is written, so no "inf"
    // is left in a partly written file.
    EXPECT_EQ(conversion.estimates.find("inf"), std::string::npos);
    if (c.refusal.empty()) continue;
    EXPECT_EQ(conversion.call.status, 1);
    const std::string message =
        "The kinfold output file run_f holds " + c.refusal + ", which is beyond single precision.\n";
    EXPECT_NE(conversion.call.output.find(message), std::string::npos) << conversion.call.output;
  }
}

// Both names are formed by adding to the full data file name, extension included: "_f" for the
// results and "_ests" for the estimates. The 100-character name checks that neither is cut short.
TEST(ParseKinfoldOut, ConvertsNextToADataFileWithALongName) {
  ScratchDir dir;
  OutputRegistry outputs;
  const std::string data = (dir.path() / (std::string(100, 'd') + ".txt")).string();
  dir.Write(std::string(100, 'd') + ".txt_f", WithAncestryLine("1 (0) 3 : 0.5\n"));
  const CallResult call = RunCaptured([&] { parseKinfoldOut(DataShape(1, 2), data, outputs); });
  EXPECT_FALSE(call.ended);
  EXPECT_EQ(call.output, "Individual     1\nMarkers        1\nJump rate      1.000000\n");
  EXPECT_EQ(dir.Read(std::string(100, 'd') + ".txt_ests"), "1.000000\n0.500000\n");
}

// The results file is absent at first, so the first call fails on opening it. The test then
// supplies it, which lets the second call get as far as opening its output.
TEST(ParseKinfoldOut, UnreadableResultsOrUnwritableEstimatesEndWithStatusOne) {
  ScratchDir dir;
  OutputRegistry outputs;
  const std::string data = (dir.path() / "data").string();
  CallResult call = RunCaptured([&] { parseKinfoldOut(DataShape(1, 2), data, outputs); });
  EXPECT_TRUE(call.ended);
  EXPECT_EQ(call.status, 1);
  EXPECT_EQ(call.output, "Cannot open kinfold output file " + data + "_f\n");

  dir.Write("data_f", WithAncestryLine("1 (0) 3 : 0.5\n"));
  // A directory already bearing the output's name makes opening it for writing fail, whatever the
  // permissions of the user running the test.
  std::filesystem::create_directory(dir.path() / "data_ests");
  call = RunCaptured([&] { parseKinfoldOut(DataShape(1, 2), data, outputs); });
  EXPECT_TRUE(call.ended);
  EXPECT_EQ(call.status, 1);
  EXPECT_EQ(call.output, "Cannot open file for writing\n");
}

// With three populations an individual's proportions are all written, where two populations give a
// single number. The allele table is still turned on its side: rows (0.9, 0.1, 0.5) and (0.1, 0.9,
// 0.5) become 0.9, 0.1, then 0.1, 0.9, then 0.5, 0.5. The rows keep their file order, although
// code 2 comes before code 1.
TEST(ConvertResults, MorePopulationsCarryEveryColumn) {
  Settings three = DataShape(2, 2);
  three.MAXPOPS = 3;
  const std::string results =
      "2 individuals\n2 loci\n3 populations assumed\nMean value of r = 8\n\n"
      "Ind (%Miss) Pop : populations 1 to 3\n"
      "1 (0) 3 : 0.600000 0.300000 0.100000\n"
      "2 (0) 3 : 0.5 0.5\n"
      "\n"
      "Locus 1\n2 alleles\n0.0% missing data, marker m1\n2 0.9 0.1 0.5\n1 0.1 0.9 0.5\n\n"
      "Here\n";
  const Conversion c = Convert(results, three);
  EXPECT_FALSE(c.call.ended) << c.call.output;
  // A proportion that is not given reads as 0, as a missing field does.
  EXPECT_EQ(c.estimates, "8.000000\n0.600000\n0.300000\n0.100000\n0.500000\n0.500000\n0.000000\n"
                         "0.900000\n0.100000\n0.100000\n0.900000\n0.500000\n0.500000\n");
  // The count of populations must be the parameter files'.
  Settings four = three;
  // The same results text is used again, so the changed setting alone causes the refusal.
  four.MAXPOPS = 4;
  const Conversion refused = Convert(results, four);
  EXPECT_TRUE(refused.call.ended);
  EXPECT_NE(refused.call.output.find("run_f assumes 3 populations, but MAXPOPS is 4"), std::string::npos)
      << refused.call.output;
}

}  // namespace
}  // namespace veltro

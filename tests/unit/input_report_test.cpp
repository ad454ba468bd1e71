// The layout report's count of entries per line, and the ECHODATA listing.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "console.h"
#include "genotype_tables.h"
#include "input/diagnostics.h"
#include "scratch.h"

namespace veltro {
namespace {

using testing_support::RunCaptured;
using testing_support::ScratchDir;

// Captures what CountLineLens and PrintSomeData print and checks it as text. The report tests
// write a text to a scratch file, run the count, cut the output at its "There are" line and
// compare the rest with lines built by Report. The listing tests fill a Listed with file codes,
// number them into a table and print that table, so a listing matches only if the numbering can be
// turned back into the codes. Where whole listings are compared, column widths and blank lines
// count too.
const char* const kDashes = "----------------------------------";

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  // Blank lines become empty strings and an unterminated last line is kept, while a final newline
  // adds nothing: "a\n\nb\n" gives three elements.
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The second half of the report on a file holding text.
std::vector<std::string> FoundLayout(const std::string& text) {
  ScratchDir dir;
  dir.Write("data", text);
  DataInput input;
  input.path = (dir.path() / "data").string();
  Settings s;
  // These counts stay at 1 whatever the text holds, so the expected second halves depend on the
  // text alone.
  s.NUMINDS = s.NUMLOCI = s.LINES = 1;
  const auto call = RunCaptured([&] { CountLineLens(s, input); });
  EXPECT_FALSE(call.ended);
  const std::vector<std::string> lines = Lines(call.output);
  for (size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].rfind("There are ", 0) == 0) return std::vector<std::string>(lines.begin() + i, lines.end());
  }
  // Without a "There are" line the whole output is returned, so the failed comparison shows what
  // was printed instead.
  return lines;
}

// Counts and averages come in as text so that the two decimals are checked as printed. With an
// empty table the closing dashes follow the column heading directly.
std::vector<std::string> Report(const std::string& rows, const std::string& average,
                                const std::vector<std::string>& table) {
  std::vector<std::string> lines = {
      "There are " + rows + " rows of data in the input file, with an average of " + average,
      "entries per line.  The following shows the number of entries in each",
      "line of the input file:",
      "",
      "# Entries:   Line numbers",
  };
  lines.insert(lines.end(), table.begin(), table.end());
  lines.push_back(kDashes);
  return lines;
}

TEST(LayoutReport, EntriesPerLineFoldedIntoRuns) {
  struct Case {
    const char* name;
    std::string text;
    std::vector<std::string> expected;
  };
  std::string manyLines;
  for (int i = 0; i < 100000; ++i) manyLines += "x\n";
  // The average is entries over non-blank lines: 5+5+5+3+5 = 23 over 5 gives 4.60. Three or more
  // consecutive lines fold into "1--3", but a pair stays "7, 8". Blank lines before the last entry
  // get a row for 0, trailing ones do not, and neither adds to the row count. The binary case
  // passes its length because the text starts with a NUL, which would otherwise end it.
  const std::vector<Case> cases = {
      {"five lines", "1 2 3 4 5\n1 2 3 4 5\n1 2 3 4 5\n1 2 3\n1 2 3 4 5\n",
       Report("5", "4.60", {"        3:   4", "        5:   1--3, 5"})},
      {"runs of one, two and more", "a\nb\nc\nd e\nf\ng h\ni\nj",
       Report("8", "1.25", {"        1:   1--3, 5, 7, 8", "        2:   4, 6"})},
      {"blank lines inside and after", "a\n\n\nb c\n\n\n",
       Report("2", "1.50", {"        0:   2, 3", "        1:   1", "        2:   4"})},
      {"separators around entries", "  a\tb  c \n", Report("1", "3.00", {"        3:   1"})},
      {"binary bytes", std::string("\0\xff \x80\n", 5), Report("1", "2.00", {"        2:   1"})},
      {"only blanks", "\t  \n \n", Report("0", "0.00", {})},
      {"empty file", "", Report("0", "0.00", {})},
      {"a hundred thousand lines", manyLines, Report("100000", "1.00", {"        1:   1--100000"})},
  };
  for (const Case& c : cases) EXPECT_EQ(FoundLayout(c.text), c.expected) << c.name;
}

TEST(LayoutReport, UnreadableFileEndsTheRun) {
  DataInput input;
  input.path = "no/such/file";
  Settings s;
  const auto call = RunCaptured([&] { CountLineLens(s, input); });
  EXPECT_EQ(call.status, 1);
  // The first half is printed before the file is reopened.
  const std::vector<std::string> lines = Lines(call.output);
  // Must stop the test here if the output is short, since lines[4] is read below.
  ASSERT_GE(lines.size(), 5u);
  EXPECT_EQ(lines[0], kDashes);
  EXPECT_EQ(lines[4], "Unable to open the file no/such/file.");
}

// Genotypes is one flat array, addressed through GenotypeIndex with the individual, the line and
// the locus, so the sizes in s must be set before any code is stored.
struct Listed {
  Settings s;
  std::vector<int> Genotypes;  // file codes; -9 is the missing code
  std::vector<IndividualInfo> Individuals;
};

Listed MakeData(int inds, int loci, int lines) {
  Listed d;
  d.s.NUMINDS = inds;
  d.s.NUMLOCI = loci;
  d.s.LINES = lines;
  d.s.MISSING = -9;
  d.Genotypes.assign(static_cast<size_t>(inds * loci * lines), 0);
  d.Individuals.resize(inds);
  return d;
}

// The listing of the codes as read: numbered into a table first, as the
// reader does, then printed back.
std::string Listing(const Listed& d) {
  GenotypeTable table;
  AlleleNumbering numbering;
  // Fills both the table and the numbering; PrintSomeData needs the two together to show file
  // codes again.
  testing_support::NumberFileCodes(d.s, d.Genotypes, table, numbering);
  return RunCaptured([&] { PrintSomeData(d.s, table, numbering, d.Individuals, stdout); }).output;
}

// Individual 1 has codes 10, 11, 12 on its first line and individual 7 has 70, 71, 72, so a
// misplaced row or locus shows. The second lines are wholly missing and must come back as -9.
// Individual 5 is the one left out.
TEST(Listing, LabelOnlyFirstFourAndLastTwo) {
  Listed d = MakeData(7, 3, 2);
  d.s.LABEL = 1;
  for (int i = 0; i < 7; ++i) {
    d.Individuals[i].label[0] = 'i';
    d.Individuals[i].label[1] = static_cast<char>('1' + i);
    for (int l = 0; l < 3; ++l) {
      d.Genotypes[GenotypeIndex(d.s, i, 0, l)] = 10 * (i + 1) + l;
      d.Genotypes[GenotypeIndex(d.s, i, 1, l)] = -9;
    }
  }
  std::string expected = "Ind:   Label Genotype_data . . . .\n";
  for (const char* n : {"1", "2", "3", "4"}) {
    expected += std::string("  ") + n + ":    i" + n + "  " + n + "0  " + n + "1  " + n + "2 \n";
    expected += std::string("  ") + n + ":    i" + n + "  -9  -9  -9 \n";
  }
  expected += "\n      *******   \n\n";
  for (const char* n : {"6", "7"}) {
    expected += std::string("  ") + n + ":    i" + n + "  " + n + "0  " + n + "1  " + n + "2 \n";
    expected += std::string("  ") + n + ":    i" + n + "  -9  -9  -9 \n";
  }
  expected += "\n";
  EXPECT_EQ(Listing(d), expected);
}

// With twelve loci, the tenth and eleventh give way to dots and the last is still shown: 1 to 9,
// then 12. Codes of one and three digits together check the right alignment.
TEST(Listing, NoColumnsTwelveLociShowsNineAndTheLast) {
  Listed d = MakeData(2, 12, 1);
  for (int l = 0; l < 12; ++l) {
    d.Genotypes[GenotypeIndex(d.s, 0, 0, l)] = l + 1;
    d.Genotypes[GenotypeIndex(d.s, 1, 0, l)] = 100 + l;
  }
  EXPECT_EQ(Listing(d),
            "Ind:   Genotype_data . . . .\n"
            "  1:   1   2   3   4   5   6   7   8   9  . . . .  12\n"
            "  2: 100 101 102 103 104 105 106 107 108  . . . . 111\n"
            "\n");
}

TEST(Listing, AllColumnsShowFiveLoci) {
  Listed d = MakeData(1, 6, 1);
  d.s.LABEL = d.s.POPDATA = d.s.POPFLAG = d.s.PHENOTYPE = 1;
  d.Individuals[0] = IndividualInfo{{'a', 'b'}, 2, 0, 1};
  // Each code equals its locus index, so the row reads as the loci chosen: 0 to 4, then 5 after
  // the dots.
  for (int l = 0; l < 6; ++l) d.Genotypes[GenotypeIndex(d.s, 0, 0, l)] = l;
  EXPECT_EQ(Listing(d),
            "Ind:   Label Pop Flag Phen : Genotype_data . . . .\n"
            "  1:    ab    2    0    1  :  0   1   2   3   4  . . . .   5\n"
            "\n");
}

// Which individuals a listing shows, and whether the separator stands after
// individual 4.
TEST(Listing, WhichIndividualsAreListed) {
  struct Case {
    int inds;
    int lines;
    std::string shown;  // individual numbers of the rows, '*' for the separator
  };
  // With one line each, four individuals already bring the separator though nobody follows it, and
  // six are all listed around it. With two lines each, six are listed without a separator, and
  // seven drop individual 5.
  const std::vector<Case> cases = {
      {3, 1, "123"},       {4, 1, "1234*"},      {5, 1, "1234*5"},      {6, 1, "1234*56"},
      {7, 1, "1234*67"},   {6, 2, "112233445566"}, {7, 2, "11223344*6677"},
  };
  for (const Case& c : cases) {
    Listed d = MakeData(c.inds, 1, c.lines);
    std::string shown;
    for (const std::string& line : Lines(Listing(d))) {
      if (line.find("*******") != std::string::npos) shown += '*';
      // The heading also has a colon at index 3, hence the test for "Ind:". The last digit of the
      // number is enough because no case has more than seven individuals.
      if (line.rfind("Ind:", 0) != 0 && line.size() > 4 && line[3] == ':') shown += line.substr(0, 3).back();
    }
    EXPECT_EQ(shown, c.shown) << c.inds << " individuals, " << c.lines << " lines";
  }
}

}  // namespace
}  // namespace veltro

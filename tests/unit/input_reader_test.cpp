// The data file reader on small files: both row forms, the optional blocks,
// and the console output of malformed files, layout report included.
#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <sstream>
#include <string>
#include <vector>

#include "base/phase_rows.h"
#include "console.h"
#include "input/datain.h"
#include "input/diagnostics.h"
#include "scratch.h"

namespace veltro {
namespace {

using testing_support::CallResult;
using testing_support::RunCaptured;
using testing_support::ScratchDir;

const char* const kDashes = "----------------------------------";
const char* const kExit = "Exiting the program due to error(s) listed above.";

// What one read leaves behind: the filled arrays, the table with its numbering, and the captured
// console output and exit status. It is filled even when the read ends the program, so tests can
// check what was stored before the stop.
struct Loaded {
  InputData data;
  GenotypeTable table;
  AlleleNumbering numbering;
  std::vector<int> Genotypes;  // the file codes read, MISSING where missing
  CallResult call;
};

// The file code of every copy, turned back from the table's allele indices.
std::vector<int> FileCodes(const Settings& s, const GenotypeTable& table, const AlleleNumbering& numbering) {
  // Every copy starts as missing, so the loop has to write only the copies that hold an allele.
  std::vector<int> codes(table.size(), s.MISSING);
  if (numbering.Loci() != s.NUMLOCI) return codes;  // the read stopped before any genotype
  for (std::size_t at = 0; at < table.size(); ++at) {
    // The locus varies fastest in the table, so the remainder by NUMLOCI gives it: with 3 loci,
    // index 7 is locus 1. The locus is needed because each one has its own numbering of codes.
    const int l = static_cast<int>(at % static_cast<std::size_t>(s.NUMLOCI));
    if (!table.IsMissing(at)) codes[at] = numbering.CodeOf(l, table.AlleleAt(at));
  }
  return codes;
}

// Writes text as the data file and reads it with arrays sized as a run would.
Loaded ReadText(const Settings& s, const std::string& text) {
  // The directory must outlive the ReadInputFile call below, since the path points into it.
  ScratchDir dir;
  dir.Write("data", text);
  Loaded out;
  // The arrays get their sizes from the settings, not from the text, so a file that is too short
  // or too long meets arrays of the expected size.
  out.table.TryAssignMissing(s.LINES * s.NUMLOCI * s.NUMINDS);
  out.data.MapDistances.assign(s.NUMLOCI, 0.0);
  // The count depends on the model: for two individuals and two loci it is 4 when unphased, 2 when
  // unphased with linkage and 0 when phased.
  out.data.PhaseInfo.assign(static_cast<size_t>(PhaseInfoCount(s)), 0.0);
  out.data.MarkerNames.assign(s.NUMLOCI, MarkerName{});
  out.data.Individuals.assign(s.NUMINDS, IndividualInfo{});
  out.data.FixedAlleles.assign(s.NONPOLYMORPHICMARKERS, 0);
  out.data.NonPolymorphicNames.assign(s.NONPOLYMORPHICMARKERS, MarkerName{});
  const std::string path = (dir.path() / "data").string();
  out.call = RunCaptured([&] { ReadInputFile(s, path, out.data, out.table, out.numbering); });
  out.Genotypes = FileCodes(s, out.table, out.numbering);
  return out;
}

// Splits at line feeds and drops them. Text that ends in a line feed gives no extra empty element,
// so a final "" in an expected list stands for a real blank line.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// A data set without optional columns or blocks; each test turns on the ones it needs. Missing
// copies are coded -9.
Settings Base(int inds, int loci, int lines) {
  Settings s;
  s.NUMINDS = inds;
  s.NUMLOCI = loci;
  s.LINES = lines;
  s.MISSING = -9;
  return s;
}

// Reads the array as text up to its first zero byte, so the padding after a short name does not
// take part in comparisons.
std::string Name(const MarkerName& name) { return name.data(); }

TEST(ReadInputFile, BothRowFormsFillTheSameGenotypeIndices) {
  struct Form {
    const char* name;
    int onerow;
    std::string text;
  };
  // With one row per copy, a row runs across the loci. With one row per individual, the copies of
  // a locus stand side by side, so 11 21 are both copies of locus 0. The leading columns are
  // label, population, phenotype and one extra.
  const std::vector<Form> forms = {
      {"one row per copy", 0, "a 1 1 x 11 12 13\na 1 1 y 21 22 23\nb 2 0 z 31 32 33\nb 2 0 w 41 42 43\n"},
      {"one row per individual", 1, "a 1 1 x 11 21 12 22 13 23\nb 2 0 z 31 41 32 42 33 43\n"},
  };
  // (individual * LINES + line) * NUMLOCI + locus holds copy "line" of "locus".
  const std::vector<int> expected = {11, 12, 13, 21, 22, 23, 31, 32, 33, 41, 42, 43};
  const std::string listing =
      "Ind:   Label Pop Phen : Genotype_data . . . .\n"
      "  1:     a    1    1  : 11  12  13 \n"
      "  1:     a    1    1  : 21  22  23 \n"
      "  2:     b    2    0  : 31  32  33 \n"
      "  2:     b    2    0  : 41  42  43 \n"
      "\n";
  for (const Form& form : forms) {
    Settings s = Base(2, 3, 2);
    s.LABEL = s.POPDATA = s.PHENOTYPE = 1;
    // The extra column holds x, y, z and w, which must be skipped: they appear neither in the
    // genotypes nor in the listing.
    s.EXTRACOLS = 1;
    s.ONEROWPERIND = form.onerow;
    // Echoing makes the listing the whole expected output, so a stray warning would fail the
    // comparison too. Both forms list one line per copy.
    s.ECHODATA = 1;
    const Loaded got = ReadText(s, form.text);
    ASSERT_FALSE(got.call.ended) << form.name << "\n" << got.call.output;
    EXPECT_EQ(got.Genotypes, expected) << form.name;
    // Each locus numbers its codes in the order the file gives them: copy 0
    // of "a", copy 1 of "a", then those of "b", in both forms.
    std::vector<int> indices(expected.size());
    got.table.Expand(0, indices.size(), -9, indices.data());
    EXPECT_EQ(indices, (std::vector<int>{0, 0, 0, 1, 1, 1, 2, 2, 2, 3, 3, 3})) << form.name;
    // Locus 2 meets 13 first and 23 second, so its allele index 1 stands for 23.
    EXPECT_EQ(got.numbering.CodeOf(2, 1), 23) << form.name;
    EXPECT_STREQ(got.data.Individuals[1].label, "b") << form.name;
    EXPECT_EQ(got.data.Individuals[1].pop, 2) << form.name;
    EXPECT_EQ(got.data.Individuals[0].phenotype, 1) << form.name;
    EXPECT_EQ(got.data.Individuals[0].popflag, 0) << form.name;
    EXPECT_EQ(got.call.output, listing) << form.name;
  }
}

TEST(ReadInputFile, OptionalBlocksAndCutFields) {
  Settings s = Base(2, 2, 2);
  s.MARKERNAMES = s.MAPDISTANCES = s.PHASEINFO = s.ONEROWPERIND = s.LABEL = 1;
  s.NONPOLYMORPHICMARKERS = 2;
  // Each individual has a single genotype row followed directly by its phase row; the marker rows
  // come first and the nonpolymorphic names and alleles last. The blank lines at the end hold no
  // entries and must not count as extra data.
  const Loaded got = ReadText(s,
                              "m1 markername_toolong\n0.5 -1\n"
                              "abcdefghijklmn 1 2 3 4\n0.25 1\n"
                              "second -9 5 6 7\n.5 0\n"
                              "np1 np2\n7 8\n\n  \n");
  ASSERT_FALSE(got.call.ended) << got.call.output;
  EXPECT_EQ(got.call.output, "");
  EXPECT_EQ(Name(got.data.MarkerNames[0]), "m1");
  // Names keep 14 characters and labels 11. The rest of a long token is dropped, so the next field
  // starts at the next token.
  EXPECT_EQ(Name(got.data.MarkerNames[1]), "markername_too");
  EXPECT_EQ(got.data.MapDistances, (std::vector<double>{0.5, -1.0}));
  EXPECT_STREQ(got.data.Individuals[0].label, "abcdefghijk");  // the cut-off "lmn" is no genotype
  EXPECT_STREQ(got.data.Individuals[1].label, "second");
  // The file gives copies side by side, the table gives loci side by side: 1 2 3 4 in the row
  // becomes 1 3 for copy 0 and 2 4 for copy 1.
  EXPECT_EQ(got.Genotypes, (std::vector<int>{1, 3, 2, 4, -9, 6, 5, 7}));
  EXPECT_EQ(got.data.PhaseInfo, (std::vector<double>{0.25, 1.0, 0.5, 0.0}));
  EXPECT_EQ(Name(got.data.NonPolymorphicNames[1]), "np2");
  EXPECT_EQ(got.data.FixedAlleles, (std::vector<int>{7, 8}));
}

TEST(ReadInputFile, DisagreeingRowsAreAllReportedThenTheLayout) {
  Settings s = Base(2, 3, 2);
  s.LABEL = s.POPDATA = 1;
  // Individual 1 changes its population from 1 to 2 between rows, and individual 2 changes its
  // label from b to c. The entry 2x fails the integer test but converts to 2, which agrees with
  // the row before, so no second population mismatch is reported.
  const Loaded got = ReadText(s, "a 1 1 2 3\na 2 1 2 3\nb 2 1 2 3\nc 2x 1 2 3\n");
  EXPECT_TRUE(got.call.ended);
  EXPECT_EQ(got.call.status, 1);
  // Reading goes on after each warning, so all problems appear in file order. The layout report
  // and the exit come once at the end. Five entries are the label, the population and three loci.
  const std::vector<std::string> expected = {
      "",
      "WARNING! Possible error in the input file. The value of pop",
      "does not agree across lines for individual 1",
      "",
      "WARNING! Probable error in the input file.  ",
      "Individual 2, locus 4;  encountered the following data ",  // columns name locus NUMLOCI + 1
      "\"2x\" when expecting an integer",
      "",
      "",
      "WARNING! Possible error in the input file. The value of label",
      "does not agree across lines for individual 2",
      kDashes,
      "There were errors in the input file (listed above). According to ",
      "\"mainparams\" the input file should contain  4 rows with 5 entries .",
      "",
      "There are 4 rows of data in the input file, with an average of 5.00",
      "entries per line.  The following shows the number of entries in each",
      "line of the input file:",
      "",
      "# Entries:   Line numbers",
      "        5:   1--4",
      kDashes,
      "",
      kExit,
      "",
  };
  EXPECT_EQ(Lines(got.call.output), expected);
}

TEST(ReadInputFile, ATokenTooMany) {
  Settings s = Base(2, 2, 2);
  s.LABEL = s.MARKERNAMES = s.ONEROWPERIND = 1;
  // The second individual's row has a sixth entry where a label and 2 * 2 genotypes make five. The
  // empty last line is not counted as a row, so the average is (2 + 5 + 6) / 3 = 4.33.
  const Loaded got = ReadText(s, "m1 m2\nx 1 2 3 4\ny 1 2 3 4 5\n\n");
  EXPECT_EQ(got.call.status, 1);
  const std::vector<std::string> expected = {
      "",
      "",
      "WARNING:  There may be more data in the input file",
      "than indicated by the program constants.  Check the values",
      "entered for NUMLOCI and NUMINDS, etc, in the program constants.",
      "",
      "",
      kDashes,
      "There were errors in the input file (listed above). According to ",
      "\"mainparams\" the input file should contain one row with 2 entries ",
      " prior to  2 rows with 5 entries. .",
      "",
      "There are 3 rows of data in the input file, with an average of 4.33",
      "entries per line.  The following shows the number of entries in each",
      "line of the input file:",
      "",
      "# Entries:   Line numbers",
      "        2:   1",
      "        5:   2",
      "        6:   3",
      kDashes,
      "",
      kExit,
      "",
  };
  EXPECT_EQ(Lines(got.call.output), expected);
}

TEST(ReadInputFile, EarlyEndStopsAtOnceAfterEarlierWarnings) {
  Settings s = Base(3, 2, 2);
  s.PHASEINFO = 1;
  s.NONPOLYMORPHICMARKERS = 2;
  // The full layout needs three rows for each of three individuals plus two closing rows, 11 in
  // all. The seven given end after the first genotype row of individual 3, so the read stops
  // there.
  const Loaded got = ReadText(s, "1 2\n3 4\n0.5 1.5\n5 6\n7 8\n0.1 0.2\n9 9\n");
  EXPECT_EQ(got.call.status, 1);
  // The phase value 1.5 is reported when it is met and does not stop the read. The early end does,
  // so no later block is mentioned except in the layout description. The phase message counts from
  // 0, the early-end message from 1.
  const std::vector<std::string> expected = {
      "Phase information for individual 0 locus 1 (1.500) is not a real in [0.0,1.0] ",
      "",
      "",
      "WARNING:  Unexpected end of input file.  The details of the",
      "input file are set in mainparams.  I ran out of data while reading",
      "the data for individual 3.",
      "",
      kDashes,
      "There were errors in the input file (listed above). According to ",
      "\"mainparams\" the input file should contain  6 rows with 2 entries ",
      "plus an additional row for each individual (after the first genotypes) ",
      "containing 2 entries of phase information.",
      "",
      "",
      "plus two additional lines with 2 entries, the first containing names of non polymorphic markers ",
      "with the second containing the fixed alleles",
      "There are 7 rows of data in the input file, with an average of 2.00",
      "entries per line.  The following shows the number of entries in each",
      "line of the input file:",
      "",
      "# Entries:   Line numbers",
      "        2:   1--7",
      kDashes,
      "",
      kExit,
      "",
  };
  EXPECT_EQ(Lines(got.call.output), expected);
}

// Phase rows are read and checked whatever the model, with the same
// messages; only the unphased model without linkage reads them, so only
// there are they kept (elsewhere the shared row stays as allocated).
TEST(ReadInputFile, PhaseRowsAreCheckedInEveryModelAndKeptOnlyWhereRead) {
  struct Case {
    const char* name;
    int phased;
    int linkage;
    std::vector<double> held;
  };
  const Case cases[] = {
      {"unphased", 0, 0, {0.25, 1.5, 0.0, 0.75}},
      {"unphased with linkage", 0, 1, {0.0, 0.0}},
      {"phased", 1, 0, {}},
  };
  const std::string message = "Phase information for individual 0 locus 1 (1.500) is not a real in [0.0,1.0] \n";
  // Holds the output of the first model; the others must match it exactly, layout report included.
  std::string first;
  for (const Case& c : cases) {
    Settings s = Base(2, 2, 2);
    s.PHASEINFO = 1;
    s.PHASED = c.phased;
    s.LINKAGE = c.linkage;
    const Loaded got = ReadText(s, "1 2\n3 4\n0.25 1.5\n5 6\n7 8\n0 .75\n");
    // The value 1.5 lies outside [0, 1] and ends the run even in models that do not keep phase
    // rows.
    EXPECT_EQ(got.call.status, 1) << c.name;
    // With start position 0, rfind can match only at the very beginning, so this tests that the
    // message comes first.
    EXPECT_EQ(got.call.output.rfind(message, 0), 0u) << c.name << "\n" << got.call.output;
    if (first.empty()) first = got.call.output;
    EXPECT_EQ(got.call.output, first) << c.name;
    EXPECT_EQ(got.Genotypes, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8})) << c.name;
    // The value out of range is stored as read, so the unphased case holds 1.5.
    EXPECT_EQ(got.data.PhaseInfo, c.held) << c.name;
  }
}

TEST(ReadInputFile, CarriageReturnLineEndsFailEveryRowEnd) {
  Settings s = Base(1, 2, 2);
  s.LABEL = s.PHASEINFO = 1;
  // Only blanks, tabs and line feeds separate entries, so the last entry of each row keeps its
  // carriage return and fails the character test. The fourth row consists of a carriage return
  // alone, which is an entry of its own.
  const Loaded got = ReadText(s, "a 1 2\r\na 3 4\r\n0.5 0.5\r\n\r\n");
  EXPECT_EQ(got.call.status, 1);
  // Conversion stops at the carriage return, so the genotypes are right although the run fails.
  EXPECT_EQ(got.Genotypes, (std::vector<int>{1, 2, 3, 4}));
  // Every row end gives one message, the last of them as extra data. The lone carriage return also
  // counts in the layout: (3 + 3 + 2 + 1) / 4 = 2.25 entries per row.
  const std::vector<std::string> expected = {
      "",
      "WARNING! Probable error in the input file.  ",
      "Individual 1, locus 2;  encountered the following data ",
      "\"2\r\" when expecting an integer",
      "",
      "",
      "WARNING! Probable error in the input file.  ",
      "Individual 1, locus 2;  encountered the following data ",
      "\"4\r\" when expecting an integer",
      "",
      "",
      "WARNING! Possible error in the input file.  Non-Real ",
      "number in an unexpected place: encountered 0.5\r while reading",
      "the data for individual 1",
      "and locus 2",
      "",
      "",
      "WARNING:  There may be more data in the input file",  // the lone carriage return
      "than indicated by the program constants.  Check the values",
      "entered for NUMLOCI and NUMINDS, etc, in the program constants.",
      "",
      "",
      kDashes,
      "There were errors in the input file (listed above). According to ",
      "\"mainparams\" the input file should contain  2 rows with 3 entries ",
      "plus an additional row for each individual (after the first genotypes) ",
      "containing 2 entries of phase information.",
      "",
      "There are 4 rows of data in the input file, with an average of 2.25",
      "entries per line.  The following shows the number of entries in each",
      "line of the input file:",
      "",
      "# Entries:   Line numbers",
      "        1:   4",
      "        2:   3",
      "        3:   1, 2",
      kDashes,
      "",
      kExit,
      "",
  };
  EXPECT_EQ(Lines(got.call.output), expected);
}

TEST(ReadInputFile, EmptyFilesEndEarlyNamingTheFirstField) {
  struct Case {
    std::string text;
    int markernames;
    const char* individual;
  };
  // Marker names are read before any individual, so running out there names individual 0. Without
  // them the first field belongs to individual 1. Text made of separators alone behaves like an
  // empty file and has 0 rows.
  const std::vector<Case> cases = {
      {"", 1, "the data for individual 0."},
      {"", 0, "the data for individual 1."},
      {"   \n \t \n  ", 0, "the data for individual 1."},
  };
  for (const Case& c : cases) {
    Settings s = Base(1, 1, 1);
    s.MARKERNAMES = c.markernames;
    const Loaded got = ReadText(s, c.text);
    EXPECT_EQ(got.call.status, 1);
    const std::vector<std::string> lines = Lines(got.call.output);
    const std::string prior = c.markernames ? "one row with 1 entries " : " 1 rows with 1 entries .";
    const std::vector<std::string> tail = {
        "There are 0 rows of data in the input file, with an average of 0.00",
        "entries per line.  The following shows the number of entries in each",
        "line of the input file:",
        "",
        "# Entries:   Line numbers",
        kDashes,
        "",
        kExit,
        "",
    };
    ASSERT_GE(lines.size(), tail.size() + 7);
    EXPECT_EQ(lines[4], c.individual);
    EXPECT_EQ(lines[8], "\"mainparams\" the input file should contain " + prior);
    EXPECT_EQ(std::vector<std::string>(lines.end() - tail.size(), lines.end()), tail);
  }
}

TEST(ReadInputFile, HostileInputEndsCleanly) {
  struct Case {
    const char* name;
    std::string text;
    bool ended;
    const char* shows;  // a piece the output must hold
  };
  // The explicit lengths keep zero bytes, which would otherwise end the string. Length 9 takes in
  // the literal's closing zero, so the last entry there is 7 followed by a zero byte. A single
  // zero byte is one entry, so the second locus finds the end of the file.
  const std::vector<Case> cases = {
      {"one endless token", std::string(200000, '1') + " 2", false, ""},
      {"no line feed", "1 2", false, ""},
      {"zero and high bytes", std::string("\0\0\0 \xff\xfe 7", 9), true, "when expecting an integer"},
      {"only a zero byte", std::string(1, '\0'), true, "Unexpected end of input file"},
      {"huge extra column", "1 2 " + std::string(100000, 'x'), true, "There may be more data"},
  };
  for (const Case& c : cases) {
    Settings s = Base(1, 2, 1);
    const Loaded got = ReadText(s, c.text);
    EXPECT_EQ(got.call.ended, c.ended) << c.name << "\n" << got.call.output;
    if (c.ended) {
      EXPECT_EQ(got.call.status, 1) << c.name;
    }
    // An empty piece is found in any output, so the rows that end normally check nothing here.
    EXPECT_NE(got.call.output.find(c.shows), std::string::npos) << c.name << "\n" << got.call.output;
  }
  Settings s = Base(1, 1, 1);
  // The number field is 9 characters wide, so 200000 ones are cut to nine and the value fits an
  // int.
  EXPECT_EQ(ReadText(s, std::string(200000, '1')).Genotypes[0], 111111111);
}

// Skipping extra columns stops at the end of the file, so a count far beyond
// the file's size still ends at once with the early-end message.
TEST(ReadInputFile, HugeExtraColumnCountEndsAtTheEndOfTheFile) {
  Settings s = Base(1, 2, 1);
  s.LABEL = 1;
  s.EXTRACOLS = INT_MAX;
  const auto start = std::chrono::steady_clock::now();
  // Extra columns come before the genotypes, so 1 and 2 are skipped as extras and the file ends
  // during the skip. The time limit fails if the skip counts on to INT_MAX instead of stopping
  // there.
  const Loaded got = ReadText(s, "x 1 2\n");
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  EXPECT_EQ(got.call.status, 1);
  // The expected number of entries exceeds INT_MAX, so the report has to add it up in a type wider
  // than 32 bits.
  const std::vector<std::string> head = {
      "",
      "",
      "WARNING:  Unexpected end of input file.  The details of the",
      "input file are set in mainparams.  I ran out of data while reading",
      "the data for individual 1.",
      "",
      kDashes,
      "There were errors in the input file (listed above). According to ",
      "\"mainparams\" the input file should contain  1 rows with 2147483650 entries .",  // 1 + (2^31 - 1) + 2
  };
  const std::vector<std::string> lines = Lines(got.call.output);
  ASSERT_GE(lines.size(), head.size());
  EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + head.size()), head);
  // The row counted in the file still has its 3 entries.
  EXPECT_NE(got.call.output.find("\n        3:   1\n"), std::string::npos) << got.call.output;
}

// Labels agree when they agree as text, up to their terminating zero.
TEST(ReadInputFile, LabelsAreComparedAsText) {
  Settings s = Base(1, 1, 2);
  s.LABEL = 1;
  // The length 12 covers both rows with their embedded zeros. As text both labels are "a",
  // although the bytes after the zero differ, so no mismatch is reported.
  const Loaded got = ReadText(s, std::string("a\0b 1\na\0c 2\n", 12));
  EXPECT_FALSE(got.call.ended) << got.call.output;
  EXPECT_EQ(got.call.output, "");
  EXPECT_STREQ(got.data.Individuals[0].label, "a");
}

TEST(ReadInputFile, UnopenableFile) {
  ScratchDir dir;
  // The second path exists but is a directory, and it must give the same message as a path that
  // does not exist. No layout report follows, since there is no file to count.
  for (const std::string& path : {std::string("no/such/file"), dir.path().string()}) {
    Settings s = Base(1, 1, 1);
    InputData data;
    data.Individuals.resize(1);
    GenotypeTable genotypes;
    genotypes.TryAssignMissing(1);
    AlleleNumbering numbering;
    const CallResult got = RunCaptured([&] { ReadInputFile(s, path, data, genotypes, numbering); });
    EXPECT_EQ(got.status, 1) << path;
    EXPECT_EQ(got.output, "Unable to open the file " + path + ".\n\n" + kExit + "\n\n");
  }
}

}  // namespace
}  // namespace veltro

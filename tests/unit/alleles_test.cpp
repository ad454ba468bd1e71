/*
 * Checks the recoding of allele codes into indices from 0 within each locus, and the count of
 * distinct codes that sizes its tables. Tests state genotypes as one column per locus; FromColumns
 * stores them at GenotypeIndex, CountAlleles recodes that array in place, and Column reads a locus
 * back. MAXALLELES has to be set before CodingFor sizes the tables that CountAlleles fills; the
 * last test takes it from FindMaxAlleles.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console.h"
#include "input/datain.h"
#include "messages.h"

namespace veltro {
namespace {

using testing_support::RunCaptured;

// Genotypes laid out at GenotypeIndex from codes given per locus in scanning
// order (individual, then copy), so that a test reads like the data file's
// columns while memory order differs whenever there is more than one locus.
std::vector<int> FromColumns(const Settings& s, const std::vector<std::vector<int>>& columns) {
  std::vector<int> genotypes(static_cast<size_t>(s.NUMINDS * s.LINES * s.NUMLOCI));
  for (int l = 0; l < s.NUMLOCI; ++l) {
    for (int n = 0; n < s.NUMINDS; ++n) {
      for (int line = 0; line < s.LINES; ++line) {
        // Each column needs NUMINDS * LINES codes, as the index is not checked. With two copies,
        // individual 1's first copy is entry 1 * 2 + 0 = 2.
        genotypes[GenotypeIndex(s, n, line, l)] = columns[l][static_cast<size_t>(n * s.LINES + line)];
      }
    }
  }
  return genotypes;
}

// The inverse of FromColumns for one locus, in the same order of individual, then copy.
std::vector<int> Column(const Settings& s, const std::vector<int>& genotypes, int l) {
  std::vector<int> column;
  for (int n = 0; n < s.NUMINDS; ++n) {
    for (int line = 0; line < s.LINES; ++line) column.push_back(genotypes[GenotypeIndex(s, n, line, l)]);
  }
  return column;
}

// MAXALLELES is left for the test to set, since it depends on the genotypes.
Settings Layout(int inds, int lines, int loci, int missing) {
  Settings s;
  s.NUMINDS = inds;
  s.LINES = lines;
  s.NUMLOCI = loci;
  s.MISSING = missing;
  return s;
}

// Locus l owns the MAXALLELES slots from l * MAXALLELES. They start at 0, which could also be a
// code, so NumAlleles decides how many of them are filled.
AlleleCoding CodingFor(const Settings& s) {
  AlleleCoding coding;
  coding.Translation.assign(static_cast<size_t>(s.NUMLOCI * s.MAXALLELES), 0);
  coding.NumAlleles.assign(static_cast<size_t>(s.NUMLOCI), 0);
  return coding;
}

TEST(CountAlleles, NumbersCodesInOrderOfFirstOccurrence) {
  Settings s = Layout(2, 2, 2, -9);
  // Locus 0 is the worked example; locus 1 checks that numbering follows
  // individuals then copies, not the memory order of the genotype array.
  std::vector<int> genotypes = FromColumns(s, {{5, 3, 5, 9}, {7, -9, 2, 7}});
  s.MAXALLELES = 3;
  AlleleCoding coding = CodingFor(s);

  // The return value is the code that marks missing data after recoding, here unchanged.
  EXPECT_EQ(CountAlleles(s, genotypes, coding), -9);

  EXPECT_EQ(Column(s, genotypes, 0), (std::vector<int>{0, 1, 0, 2}));
  // 7 is met first and becomes 0, the missing copy takes no number, and 2 becomes 1.
  EXPECT_EQ(Column(s, genotypes, 1), (std::vector<int>{0, -9, 1, 0}));
  EXPECT_EQ(coding.NumAlleles, (std::vector<int>{3, 2}));
  // The second locus fills two of its three slots.
  EXPECT_EQ(coding.Translation, (std::vector<int>{5, 3, 9, 7, 2, 0}));
}

// After recoding, a missing code between 0 and MAXALLELES - 1 would look like an allele index. So
// 0 and 3 are replaced by -9, while -9, 4 and 99 lie outside the range and stay.
TEST(CountAlleles, MovesTheMissingCodeOutOfTheIndexRange) {
  struct Case {
    int missing;
    int recoded;
  };
  // MAXALLELES is 4: indices 0..3.
  for (const Case& c : {Case{-9, -9}, Case{0, -9}, Case{3, -9}, Case{4, 4}, Case{99, 99}}) {
    SCOPED_TRACE("MISSING " + std::to_string(c.missing));
    Settings s = Layout(3, 2, 1, c.missing);
    s.MAXALLELES = 4;
    // With MISSING 0 the file code -9 is an ordinary allele.
    const int other = c.missing == -9 ? 8 : -9;
    std::vector<int> genotypes = FromColumns(s, {{c.missing, 12, other, c.missing, 12, 5}});
    AlleleCoding coding = CodingFor(s);

    EXPECT_EQ(CountAlleles(s, genotypes, coding), c.recoded);
    // With MISSING 0 the column 0 12 -9 0 12 5 becomes -9 0 1 -9 0 2: the file's own -9 is now
    // index 1, so it cannot be confused with the new missing code.
    EXPECT_EQ(Column(s, genotypes, 0), (std::vector<int>{c.recoded, 0, 1, c.recoded, 0, 2}));
    EXPECT_EQ(coding.NumAlleles[0], 3);
    EXPECT_EQ(coding.Translation, (std::vector<int>{12, other, 5, 0}));
  }
}

TEST(CountAlleles, CountAboveMaxAllelesIsAProgramError) {
  Settings s = Layout(2, 2, 2, -9);
  std::vector<int> genotypes = FromColumns(s, {{1, 1, 1, 1}, {4, 5, 6, 4}});
  // One less than the three codes of the second locus.
  s.MAXALLELES = 2;
  AlleleCoding coding = CodingFor(s);

  const auto result = RunCaptured([&] { CountAlleles(s, genotypes, coding); });

  EXPECT_TRUE(result.ended);
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.output,
            "maxk = 3, MAXALLELES = 2\n"
            "Program error in function CountAlleles\n" +
            testing_support::kExitText);
  // The third code, 6, is counted but not stored: its slot would be 1 * 2 + 2 = 4, past the end of
  // the four-entry table.
  EXPECT_EQ(coding.Translation, (std::vector<int>{1, 0, 4, 5}));
}

TEST(FindMaxAlleles, SummarisesDistinctCodesPerLocus) {
  Settings s = Layout(3, 2, 4, -9);
  const std::vector<int> genotypes =
      FromColumns(s, {{1, 2, 1, 2, 1, -9}, {4, 4, 7, -9, 7, 7}, {1, 2, 3, 3, 2, 1}, {9, 8, 7, 6, 5, 9}});
  const std::vector<int> before = genotypes;
  int largest = 0;

  const auto result = RunCaptured([&] { largest = FindMaxAlleles(s, genotypes); });

  EXPECT_EQ(largest, 5);
  // The loci have 2, 2, 3 and 5 distinct codes, with -9 not counted: 12 / 4 = 3.0.
  EXPECT_EQ(result.output, "Number of alleles per locus: min= 2; ave=3.0; max= 5\n");
  EXPECT_EQ(genotypes, before);
}

TEST(AlleleRecoding, AllMissingLocusHasNoAlleles) {
  Settings s = Layout(2, 2, 2, 0);
  std::vector<int> genotypes = FromColumns(s, {{0, 0, 0, 0}, {3, 0, 4, 3}});

  // The result becomes MAXALLELES, 2 here, before CodingFor uses it. The empty locus counts as 0
  // in both the minimum and the average.
  const auto result = RunCaptured([&] { s.MAXALLELES = FindMaxAlleles(s, genotypes); });
  EXPECT_EQ(result.output, "Number of alleles per locus: min= 0; ave=1.0; max= 2\n");

  AlleleCoding coding = CodingFor(s);
  // MISSING is 0, inside the index range 0 to 1, so missing copies are recoded to -9 even where a
  // locus has no alleles.
  EXPECT_EQ(CountAlleles(s, genotypes, coding), -9);
  EXPECT_EQ(coding.NumAlleles, (std::vector<int>{0, 2}));
  EXPECT_EQ(Column(s, genotypes, 0), (std::vector<int>{-9, -9, -9, -9}));
  EXPECT_EQ(Column(s, genotypes, 1), (std::vector<int>{0, -9, 1, 0}));
}

}  // namespace
}  // namespace veltro

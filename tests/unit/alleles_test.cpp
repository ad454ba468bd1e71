/*
 * Checks how CountAlleles and FindMaxAlleles turn a numbering of file codes into per-locus counts
 * and a table from allele index back to file code. Each test builds a numbering from literal
 * columns, sets MAXALLELES, and only then sizes the coding arrays, since their length depends on
 * it. Cases that print or end the run go through RunCaptured, so the console text and exit status
 * can be compared.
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

// The numbering the reader makes of each locus's codes, given per locus in
// the order the reader meets them (individual, then copy), MISSING skipped.
AlleleNumbering FromColumns(const Settings& s, const std::vector<std::vector<int>>& columns) {
  AlleleNumbering numbering;
  numbering.Reset(s.NUMLOCI);
  for (int l = 0; l < s.NUMLOCI; ++l) {
    for (int code : columns[static_cast<size_t>(l)]) {
      // Called for its side effect: a code not yet seen at this locus takes the next index, and a
      // repeat changes nothing.
      if (code != s.MISSING) numbering.IndexOf(l, code);
    }
  }
  return numbering;
}

Settings Layout(int inds, int lines, int loci, int missing) {
  Settings s;
  s.NUMINDS = inds;
  s.LINES = lines;
  s.NUMLOCI = loci;
  s.MISSING = missing;
  return s;
}

// MAXALLELES must be set before this call. The zero fill is what the tests expect in slots past a
// locus's last allele.
AlleleCoding CodingFor(const Settings& s) {
  AlleleCoding coding;
  coding.Translation.assign(static_cast<size_t>(s.NUMLOCI * s.MAXALLELES), 0);
  coding.NumAlleles.assign(static_cast<size_t>(s.NUMLOCI), 0);
  return coding;
}

TEST(CountAlleles, KeepsTheCodesInOrderOfFirstOccurrence) {
  Settings s = Layout(2, 2, 2, -9);
  const AlleleNumbering numbering = FromColumns(s, {{5, 3, 5, 9}, {7, -9, 2, 7}});
  s.MAXALLELES = 3;
  AlleleCoding coding = CodingFor(s);

  EXPECT_EQ(CountAlleles(s, numbering, coding), -9);

  EXPECT_EQ(coding.NumAlleles, (std::vector<int>{3, 2}));
  // Three slots per locus: locus 1 has only the codes 7 and 2, so its third slot stays 0.
  EXPECT_EQ(coding.Translation, (std::vector<int>{5, 3, 9, 7, 2, 0}));
}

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
    const AlleleNumbering numbering = FromColumns(s, {{c.missing, 12, other, c.missing, 12, 5}});
    AlleleCoding coding = CodingFor(s);

    // 0 and 3 would collide with an allele index and become -9; 4 is the first value outside 0..3
    // and is kept.
    EXPECT_EQ(CountAlleles(s, numbering, coding), c.recoded);
    EXPECT_EQ(coding.NumAlleles[0], 3);
    EXPECT_EQ(coding.Translation, (std::vector<int>{12, other, 5, 0}));
  }
}

TEST(CountAlleles, CountAboveMaxAllelesIsAProgramError) {
  Settings s = Layout(2, 2, 2, -9);
  const AlleleNumbering numbering = FromColumns(s, {{1, 1, 1, 1}, {4, 5, 6, 4}});
  s.MAXALLELES = 2;
  AlleleCoding coding = CodingFor(s);

  const auto result = RunCaptured([&] { CountAlleles(s, numbering, coding); });

  EXPECT_TRUE(result.ended);
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.output,
            "maxk = 3, MAXALLELES = 2\n"
            "Program error in function CountAlleles\n" +
            testing_support::kExitText);
  // Locus 1 has three codes for two slots: 4 and 5 are stored, and 6 is counted but not written
  // past the end.
  EXPECT_EQ(coding.Translation, (std::vector<int>{1, 0, 4, 5}));
}

TEST(FindMaxAlleles, SummarisesDistinctCodesPerLocus) {
  Settings s = Layout(3, 2, 4, -9);
  const AlleleNumbering numbering =
      FromColumns(s, {{1, 2, 1, 2, 1, -9}, {4, 4, 7, -9, 7, 7}, {1, 2, 3, 3, 2, 1}, {9, 8, 7, 6, 5, 9}});
  int largest = 0;

  const auto result = RunCaptured([&] { largest = FindMaxAlleles(s, numbering); });

  EXPECT_EQ(largest, 5);
  // The loci have 2, 2, 3 and 5 distinct codes, so the average is 12 / 4.
  EXPECT_EQ(result.output, "Number of alleles per locus: min= 2; ave=3.0; max= 5\n");
}

TEST(AlleleRecoding, AllMissingLocusHasNoAlleles) {
  Settings s = Layout(2, 2, 2, 0);
  const AlleleNumbering numbering = FromColumns(s, {{0, 0, 0, 0}, {3, 0, 4, 3}});

  const auto result = RunCaptured([&] { s.MAXALLELES = FindMaxAlleles(s, numbering); });
  EXPECT_EQ(result.output, "Number of alleles per locus: min= 0; ave=1.0; max= 2\n");

  AlleleCoding coding = CodingFor(s);
  EXPECT_EQ(CountAlleles(s, numbering, coding), -9);
  EXPECT_EQ(coding.NumAlleles, (std::vector<int>{0, 2}));
  // The zeros of locus 0 are unused slots, not a file code 0; its count of 0 tells them apart.
  EXPECT_EQ(coding.Translation, (std::vector<int>{0, 0, 3, 4}));
}

}  // namespace
}  // namespace veltro

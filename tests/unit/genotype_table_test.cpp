// The genotype table's widths and missing entries, and the per-locus
// numbering of allele codes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/arrays.h"
#include "base/genotype_table.h"
#include "input/allele_numbering.h"

namespace veltro {
namespace {

std::vector<int> Expanded(const GenotypeTable& table, int missing) {
  std::vector<int> out(table.size());
  table.Expand(0, out.size(), missing, out.data());
  return out;
}

// Index 254 is the largest a byte holds beside its missing entry 255; 65534
// the largest of two bytes. Every entry written before a widening keeps its
// value, missing ones included.
TEST(GenotypeTable, WidensTheWholeTableOnlyForAnIndexItsWidthCannotHold) {
  struct Case {
    std::vector<int> indices;  // written in order to copies 0, 1, ...; -1 leaves a copy missing
    int bytes;
  };
  const Case cases[] = {
      {{0, -1, 254, 3}, 1},
      {{7, -1, 255, 0}, 2},
      {{1, 65534, -1, 2}, 2},
      {{254, 300, -1, 65535}, 4},
      {{-1, 70000, 5, 255}, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.indices));
    GenotypeTable table;
    ASSERT_TRUE(table.TryAssignMissing(static_cast<std::int64_t>(c.indices.size()) + 1));
    for (std::size_t at = 0; at < c.indices.size(); ++at) {
      if (c.indices[at] >= 0) table.SetAllele(at, c.indices[at]);
    }
    EXPECT_EQ(table.BytesPerCopy(), c.bytes);
    std::vector<int> expected;
    for (int index : c.indices) expected.push_back(index >= 0 ? index : -9);
    expected.push_back(-9);  // never written
    EXPECT_EQ(Expanded(table, -9), expected);
    EXPECT_EQ(table.CountPresent(0, table.size()), 3);
    EXPECT_TRUE(table.IsMissing(c.indices.size()));
  }
}

TEST(GenotypeTable, AnAlleleCanBeMadeMissingAgainAndTheMissingCodeIsTheCallers) {
  GenotypeTable table;
  ASSERT_TRUE(table.TryAssignMissing(3));
  table.SetAllele(0, 4);
  table.SetAllele(1, 300);
  table.SetMissing(0);
  EXPECT_EQ(Expanded(table, 77), (std::vector<int>{77, 300, 77}));
  EXPECT_EQ(table.AlleleAt(1), 300);
  table.Release();
  EXPECT_TRUE(table.empty());
  EXPECT_EQ(table.BytesPerCopy(), 1);
}

TEST(GenotypeTable, ExpandsOneIndividualWithTheRunsMissingCode) {
  Settings s;
  s.NUMINDS = 2;
  s.LINES = 2;
  s.NUMLOCI = 3;
  s.MISSING = -9;
  GenotypeTable table;
  ASSERT_TRUE(table.TryAssignMissing(12));
  for (int line = 0; line < 2; ++line) {
    for (int l = 0; l < 3; ++l) table.SetAllele(GenotypeIndex(s, 1, line, l), 10 * line + l);
  }
  table.SetMissing(GenotypeIndex(s, 1, 1, 0));
  std::vector<int> buffer;  // sized by the expansion
  ExpandCopies(s, table, 1, buffer);
  EXPECT_EQ(buffer, (std::vector<int>{0, 1, 2, -9, 11, 12}));
  EXPECT_EQ(PresentCopies(s, table, 1), 5);
  EXPECT_EQ(PresentCopies(s, table, 0), 0);
}

// Past the short search a locus looks its codes up in a table: the numbers
// given before and after must agree.
TEST(AlleleNumbering, NumbersEachLocusInOrderOfFirstOccurrence) {
  AlleleNumbering numbering;
  numbering.Reset(2);
  std::vector<int> first;
  for (int code = 100; code > 60; --code) first.push_back(numbering.IndexOf(0, code));
  for (int code = 61; code <= 100; ++code) EXPECT_EQ(numbering.IndexOf(0, code), 100 - code) << code;
  EXPECT_EQ(numbering.IndexOf(1, 100), 0) << "each locus numbers its own codes";
  EXPECT_EQ(numbering.IndexOf(1, -9), 1);
  for (int a = 0; a < 40; ++a) EXPECT_EQ(first[static_cast<std::size_t>(a)], a);
  EXPECT_EQ(numbering.Count(0), 40);
  EXPECT_EQ(numbering.CodeOf(0, 39), 61);
  EXPECT_EQ(numbering.Count(1), 2);
  numbering.Reset(1);
  EXPECT_EQ(numbering.Count(0), 0);
}

}  // namespace
}  // namespace veltro

// The genotype table's widths and missing entries, and the per-locus
// numbering of allele codes.
#include <gtest/gtest.h>

#include <string>
#include <thread>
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

// Index 2 is the largest two bits hold beside their missing entry 3; 254
// the largest of a byte beside 255; 65534 the largest of two bytes. Every
// entry written before a widening keeps its value, missing ones included.
TEST(GenotypeTable, WidensTheWholeTableOnlyForAnIndexItsWidthCannotHold) {
  struct Case {
    std::vector<int> indices;  // written in order to copies 0, 1, ...; -1 leaves a copy missing
    int bits;
  };
  const Case cases[] = {
      {{0, -1, 2, 1}, 2},
      {{2, -1, 3, 0}, 8},
      {{0, -1, 254, 3}, 8},
      {{7, -1, 255, 0}, 16},
      {{1, 65534, -1, 2}, 16},
      {{2, 300, -1, 65535}, 32},
      {{-1, 70000, 5, 255}, 32},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.indices));
    GenotypeTable table;
    ASSERT_TRUE(table.TryAssignMissing(static_cast<std::int64_t>(c.indices.size()) + 1));
    for (std::size_t at = 0; at < c.indices.size(); ++at) {
      if (c.indices[at] >= 0) table.SetAllele(at, c.indices[at]);
    }
    EXPECT_EQ(table.BitsPerCopy(), c.bits);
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
  EXPECT_EQ(table.BitsPerCopy(), 2);
}

// A packed byte holds four copies: stretches that start and end inside a
// byte, and a copy rewritten beside its neighbours, keep every other copy.
// 75 copies: stretches of several 32-copy words too.
TEST(GenotypeTable, PackedStretchesMayStartAndEndInsideAByte) {
  std::vector<int> indices;  // -1: missing
  for (int at = 0; at < 75; ++at) indices.push_back(at % 7 == 3 || at % 11 == 5 ? -1 : at % 3);
  GenotypeTable table;
  ASSERT_TRUE(table.TryAssignMissing(static_cast<std::int64_t>(indices.size())));
  for (std::size_t at = 0; at < indices.size(); ++at) table.SetAllele(at, 2 - at % 3);  // overwritten next
  for (std::size_t at = 0; at < indices.size(); ++at) {
    if (indices[at] < 0) {
      table.SetMissing(at);
    } else {
      table.SetAllele(at, indices[at]);
    }
  }
  ASSERT_EQ(table.BitsPerCopy(), 2);
  EXPECT_EQ(table.HeldBytes(static_cast<std::int64_t>(indices.size())), 19);
  for (std::size_t first = 0; first <= indices.size(); ++first) {
    for (std::size_t count = 0; first + count <= indices.size(); ++count) {
      std::vector<int> got(count, 5);
      table.Expand(first, count, -9, got.data());
      std::vector<int> expected;
      std::int64_t present = 0;
      for (std::size_t at = first; at < first + count; ++at) {
        expected.push_back(indices[at] < 0 ? -9 : indices[at]);
        present += indices[at] < 0 ? 0 : 1;
      }
      EXPECT_EQ(got, expected) << first << " + " << count;
      EXPECT_EQ(table.CountPresent(first, count), present) << first << " + " << count;
    }
  }
}

// Copies of one byte stored from different threads all arrive.
TEST(GenotypeTable, PackedCopiesStoredFromSeveralThreadsAllArrive) {
  constexpr std::size_t kCopies = 4 * 4096;
  GenotypeTable table;
  ASSERT_TRUE(table.TryAssignMissing(kCopies));
  ASSERT_EQ(table.NarrowIndices(), 3);
  std::vector<std::thread> threads;
  for (std::size_t slot = 0; slot < 4; ++slot) {  // thread `slot` stores copy `slot` of every byte
    threads.emplace_back([&table, slot] {
      for (std::size_t at = slot; at < kCopies; at += 4) {
        if (at % 7 != 0) table.StoreBesideOthers(at, static_cast<int>(at % 3));
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  std::vector<int> expected;
  for (std::size_t at = 0; at < kCopies; ++at) expected.push_back(at % 7 != 0 ? static_cast<int>(at % 3) : -9);
  EXPECT_EQ(Expanded(table, -9), expected);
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

// The binary genotype file: its rows' bits, and the files it refuses to
// stand for (each with the reason the run log gives).
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "base/file_handle.h"
#include "input/genotype_file.h"
#include "scratch.h"

namespace veltro {
namespace {

using testing_support::ScratchDir;

// Copy l in bits 2*(l%4) of byte l/4, 3 where missing and past the last locus.
TEST(GenotypeFile, RowsHoldFourCopiesAByteFromTheLowBits) {
  // Five copies take two bytes: 0 + 4 + 48 + 128 = 180, then index 1 in the low bits with three
  // filler 3s above it, 1 + 12 + 48 + 192 = 253.
  const std::uint8_t indices[] = {0, 1, 3, 2, 1};
  std::vector<std::uint8_t> row;
  PackGenotypeRow(indices, 5, row);
  EXPECT_EQ(row, (std::vector<std::uint8_t>{0 | 1 << 2 | 3 << 4 | 2 << 6, 1 | 3 << 2 | 3 << 4 | 3 << 6}));
}

// Must agree with the text WriteFiles writes: a row of marker names, a row of distances, then two
// lines per individual, each with label, population and phenotype before the genotypes.
Settings PreparedLayout() {
  Settings s;
  s.NUMINDS = 1;
  s.NUMLOCI = 2;
  s.LINES = 2;
  s.MISSING = -9;
  s.LABEL = s.POPDATA = s.PHENOTYPE = s.MARKERNAMES = s.MAPDISTANCES = 1;
  return s;
}

// One individual, two loci: codes 1 and 2 at the first, 2 at the second.
void WriteFiles(const ScratchDir& dir, std::uint64_t rowsWritten) {
  dir.Write("data", "m1 m2\n-1 0.1\ni1 3 1 1 2\ni1 3 1 2 -9\n");
  GenotypeFileHeader header;
  header.individuals = 1;
  header.loci = 2;
  // The text file has to exist by now, since the header is completed from it.
  ASSERT_TRUE(DescribeTextFile((dir.path() / "data").string(), header));
  FileHandle out(std::fopen((dir.path() / "data.bin").c_str(), "wb"));
  // The allele codes are listed per locus in index order, so at the first locus index 0 is code 1
  // and index 1 is code 2.
  ASSERT_TRUE(WriteGenotypeFileHead(out.get(), header, {{1, 2}, {2}}, {{"i1", 3, 1}}));
  // One row per line of the individual, holding indices rather than codes: 1 2 becomes {0, 0}, and
  // 2 -9 becomes {1, 3}. rowsWritten may be at most 2.
  const std::uint8_t rows[2][2] = {{0, 0}, {1, 3}};
  std::vector<std::uint8_t> row;
  for (std::uint64_t r = 0; r < rowsWritten; ++r) {
    PackGenotypeRow(rows[r], 2, row);
    std::fwrite(row.data(), 1, row.size(), out.get());
  }
}

TEST(GenotypeFile, IsReadOnlyWhileItMatchesTheSettingsAndTheTextFile) {
  struct Case {
    const char* what;
    int numinds, missing;
    std::uint64_t rows;
    bool binary;
    std::string note;
  };
  // Each refused case departs from the matching one in a single value, so the note can only come
  // from that difference.
  const Case cases[] = {
      {"matching", 1, -9, 2, true, ""},
      {"other individuals", 2, -9, 2, false, "it holds 1 individuals x 2 loci x 2 copies, the settings 2 x 2 x 2"},
      {"other missing code", 1, 0, 2, false, "its missing code is -9, MISSING 0"},
      {"a row short", 1, -9, 1, false, "its size is not the one its header gives"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    WriteFiles(dir, c.rows);
    Settings s = PreparedLayout();
    s.NUMINDS = c.numinds;
    s.MISSING = c.missing;
    InputData data;
    // Individuals and the table are sized from the settings before the read.
    data.Individuals.assign(static_cast<std::size_t>(s.NUMINDS), IndividualInfo{});
    GenotypeTable table;
    ASSERT_TRUE(table.TryAssignMissing(CountOf({s.NUMINDS, 2, 2})));
    AlleleNumbering numbering;
    std::string note;
    EXPECT_EQ(ReadGenotypeFile(s, (dir.path() / "data").string(), data, table, numbering, note), c.binary);
    EXPECT_EQ(note, c.note);
    if (!c.binary) continue;
    std::vector<int> copies(4);
    table.Expand(0, 4, -1, copies.data());
    EXPECT_EQ(copies, (std::vector<int>{0, 0, 1, -1}));
    EXPECT_EQ(numbering.CodeOf(0, 1), 2);
    EXPECT_EQ(numbering.Count(1), 1);
    EXPECT_STREQ(data.Individuals[0].label, "i1");
    EXPECT_EQ(data.Individuals[0].phenotype, 1);
  }
}

}  // namespace
}  // namespace veltro

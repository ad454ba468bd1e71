// The data-file scan of `veltro check`: a file cut into parts that threads
// scan apart gives what one pass gives, whatever the layout; and the counts
// are those the generated file holds.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "check/data_scan.h"
#include "config/params.h"
#include "scratch.h"

namespace veltro::check {
namespace {

using testing_support::ScratchDir;

struct Layout {
  const char* name;
  int onePerIndividual;
  int phase;
  int extra;
  int individuals;
};

Settings SettingsFor(const Layout& layout) {
  Settings s;
  PresetValues(s);
  s.NUMINDS = layout.individuals;
  s.NUMLOCI = 5;
  s.LINES = 2;
  s.LABEL = 1;
  s.POPDATA = 1;
  s.POPFLAG = 0;
  s.PHENOTYPE = 1;
  s.EXTRACOLS = layout.extra;
  s.MARKERNAMES = 1;
  s.MAPDISTANCES = 1;
  s.ONEROWPERIND = layout.onePerIndividual;
  s.PHASEINFO = layout.phase;
  return s;
}

// What the generator put in the file, to check the scan against.
struct Written {
  std::string text;
  std::int64_t cases = 0, controls = 0, other = 0, letters = 0, returns = 0;
};

// Individual n has phenotype n % 3 (0, 1, 2); every seventh individual
// carries a letter at locus 3; every fifth row ends with a carriage return;
// locus l has the codes 10 + l, 20 + l and, from individual 30 on, 30 + l.
Written Generate(const Settings& s) {
  Written w;
  w.text = "a b c d e\n0 0.1 0.1 -1 0.2\n";
  int row = 0;
  for (int n = 0; n < s.NUMINDS; ++n) {
    const int phenotype = n % 3;
    (phenotype == 1 ? w.cases : phenotype == 0 ? w.controls : w.other) += 1;
    const int rows = s.ONEROWPERIND != 0 ? 1 : s.LINES;
    for (int r = 0; r < rows; ++r, ++row) {
      std::string line = "ind" + std::to_string(n) + " 3 " + std::to_string(phenotype);
      for (int e = 0; e < s.EXTRACOLS; ++e) line += " x";
      for (int l = 0; l < s.NUMLOCI; ++l) {
        for (int c = 0; c < (s.ONEROWPERIND != 0 ? s.LINES : 1); ++c) {
          const int copy = s.ONEROWPERIND != 0 ? c : r;
          if (l == 2 && n % 7 == 0) {
            line += " A";
            ++w.letters;
          } else {
            const int code = (n >= 30 && copy == 1 ? 30 : (n + copy) % 2 == 0 ? 10 : 20) + l;
            line += " " + std::to_string(code);
          }
        }
      }
      if (row % 5 == 4) {
        line += "\r";
        ++w.returns;
      }
      w.text += line + "\n";
    }
    if (s.PHASEINFO != 0) w.text += "0.5 1 0 0.25 " + std::string(n == 11 ? "1.5" : "0.75") + "\n";
  }
  return w;
}

void ExpectSameScan(const DataScan& a, const DataScan& b) {
  EXPECT_EQ(a.tokens, b.tokens);
  EXPECT_EQ(a.carriageReturnLines, b.carriageReturnLines);
  ASSERT_EQ(a.lines.size(), b.lines.size());
  for (std::size_t k = 0; k < a.lines.size(); ++k) {
    EXPECT_EQ(a.lines[k].entries, b.lines[k].entries);
    EXPECT_EQ(a.lines[k].lines, b.lines[k].lines);
  }
  EXPECT_EQ(a.rowsStartingWithText, b.rowsStartingWithText);
  EXPECT_EQ(a.rowsStartingWithNumber, b.rowsStartingWithNumber);
  EXPECT_EQ(a.markerNames, b.markerNames);
  EXPECT_EQ(a.distances, b.distances);
  EXPECT_EQ(a.cases, b.cases);
  EXPECT_EQ(a.controls, b.controls);
  for (auto [x, y] : {std::pair{&a.otherPhenotypes, &b.otherPhenotypes},
                      {&a.letterAlleles, &b.letterAlleles},
                      {&a.otherNonIntegers, &b.otherNonIntegers},
                      {&a.phaseOutOfRange, &b.phaseOutOfRange}}) {
    EXPECT_EQ(x->count, y->count);
    EXPECT_EQ(x->first.individual, y->first.individual);
    EXPECT_EQ(x->first.locus, y->first.locus);
    EXPECT_EQ(x->first.text, y->first.text);
  }
  EXPECT_EQ(a.alleleCodes, b.alleleCodes);
  ASSERT_EQ(a.individuals.size(), b.individuals.size());
  for (std::size_t n = 0; n < a.individuals.size(); ++n) {
    EXPECT_STREQ(a.individuals[n].label, b.individuals[n].label) << n;
    EXPECT_EQ(a.individuals[n].phenotype, b.individuals[n].phenotype) << n;
  }
}

TEST(CheckDataScan, PartsScannedApartGiveTheWholeFilesScan) {
  // The last file (about 5 MB) spans several of the 1 MB blocks the scan
  // reads at a time, so that entries run on from one block into the next,
  // at other places in every cut into parts.
  const Layout layouts[] = {{"one row per copy", 0, 0, 0, 40},
                            {"one row per individual", 1, 0, 2, 40},
                            {"phase rows", 0, 1, 1, 40},
                            {"over blocks", 0, 0, 0, 100000}};
  for (const Layout& layout : layouts) {
    SCOPED_TRACE(layout.name);
    const Settings s = SettingsFor(layout);
    const Written written = Generate(s);
    ScratchDir dir;
    dir.Write("data", written.text);
    const std::string path = (dir.path() / "data").string();
    const DataScan whole = ScanDataFileInParts(s, path, 1);

    EXPECT_EQ(whole.tokens, ExpectedEntries(s));
    EXPECT_EQ(whole.cases, written.cases);
    EXPECT_EQ(whole.controls, written.controls);
    EXPECT_EQ(whole.otherPhenotypes.count, written.other);
    EXPECT_EQ(whole.letterAlleles.count, written.letters);
    EXPECT_EQ(whole.letterAlleles.first.individual, 1);
    EXPECT_EQ(whole.letterAlleles.first.locus, 3);
    EXPECT_EQ(whole.carriageReturnLines, written.returns);
    EXPECT_EQ(whole.phaseOutOfRange.count, layout.phase);
    EXPECT_EQ(whole.alleleCodes[0], (std::vector<int>{10, 20, 30}));
    // Individual 0 has letters at locus 3; individual 1's copies are 20 + 2, 10 + 2.
    EXPECT_EQ(whole.alleleCodes[2], (std::vector<int>{22, 12, 32}));
    ASSERT_EQ(whole.individuals.size(), static_cast<std::size_t>(s.NUMINDS));
    for (int n = 0; n < s.NUMINDS; ++n) {
      EXPECT_EQ(whole.individuals[static_cast<std::size_t>(n)].label, "ind" + std::to_string(n));
      EXPECT_EQ(whole.individuals[static_cast<std::size_t>(n)].phenotype, n % 3);
    }
    for (int parts : {2, 3, 7, 40}) {
      SCOPED_TRACE(parts);
      ExpectSameScan(whole, ScanDataFileInParts(s, path, parts));
    }
  }
}

}  // namespace
}  // namespace veltro::check

// Marker selection in `veltro prepare`, on a cohort of real haplotypes
// (dense markers in linkage disequilibrium): checked against the inputs read
// here, the kept markers carry their real IDs and positions, are
// informative, lie at least the least gap apart, and every informative marker
// left out has a kept marker at least as informative within the gap;
// --all-markers keeps them all.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "scratch.h"

namespace veltro {
namespace {

using testing_support::ProgramResult;
using testing_support::RunProgram;
using testing_support::ScratchDir;

const std::string kExample = "/usr/share/doc/shapeit4/examples/test";

// Splits text into rows of fields. Blank lines and lines starting with '#' are skipped, so a VCF's
// meta lines and column header vanish and row 0 is its first marker. Empty fields are dropped too:
// "a  b" split at a space gives two fields, but an empty tab column would shift the ones after it
// to the left.
std::vector<std::vector<std::string>> Rows(const std::string& text, char separator) {
  std::vector<std::vector<std::string>> rows;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    if (line.empty() || line[0] == '#') continue;
    std::vector<std::string> fields;
    std::istringstream words(line);
    for (std::string word; std::getline(words, word, separator);) {
      if (!word.empty()) fields.push_back(word);
    }
    rows.push_back(fields);
  }
  return rows;
}

struct InputMarker {
  std::string chromosome, id;
  long long bp;
  double cm, difference;
};

// The simulator's markers in input order: VCF ID and position, the map's
// cM, the .P's |f1 - f2|.
std::vector<InputMarker> InputMarkers(const ScratchDir& dir) {
  const auto vcf = Rows(dir.Read("sim/cohort.vcf"), '\t');
  const auto map = Rows(dir.Read("sim/cohort.map"), ' ');
  const auto p = Rows(dir.Read("sim/cohort.P"), ' ');
  EXPECT_EQ(map.size(), vcf.size() + 1);  // and the header
  EXPECT_EQ(p.size(), vcf.size());
  std::vector<InputMarker> markers;
  // The size expectations above do not stop the function, so the loop stays within the shortest
  // table. Map rows are read one ahead because the map's header does not start with '#' and
  // survives as row 0.
  for (size_t l = 0; l < vcf.size() && l + 1 < map.size() && l < p.size(); ++l) {
    EXPECT_EQ(map[l + 1][1], vcf[l][1]);
    // Aggregate initialisation follows the field order of InputMarker, whereas the VCF has the
    // position (column 1) before the ID (column 2).
    markers.push_back({vcf[l][0], vcf[l][2], std::stoll(vcf[l][1]), std::stod(map[l + 1][2]),
                       std::fabs(std::stod(p[l][0]) - std::stod(p[l][1]))});
  }
  return markers;
}

// Paths are relative to the scratch directory the program runs in. Both runs share these
// arguments, so they differ only in the output folder and in what the caller appends.
std::vector<std::string> PrepareArgs(const std::string& out) {
  return {"prepare", "--vcf", "sim/cohort.vcf", "--pheno", "sim/cohort.pheno", "--map", "sim/cohort.map", "--q",
          "sim/cohort.Q", "--p", "sim/cohort.P", "--generations", "6", "--mcreps", "4", "--extremes", "0",
          "--out", out};
}

TEST(MarkerSelection, ThinsRealHaplotypesToInformativeSpacedMarkers) {
  ASSERT_TRUE(std::filesystem::exists(kExample + "/reference.vcf.gz"))
      << "scripts/install-build-deps.sh installs shapeit4-example";
  ScratchDir dir;
  const ProgramResult sim = RunProgram(
      dir.path(), VELTRO_SIM_BINARY,
      {"--haplotypes", kExample + "/reference.vcf.gz", "--haplotype-map", kExample + "/chr20.b37.gmap.gz",
       "--min-maf", "0.2", "--chromosomes", "2", "--cases", "20", "--controls", "20", "--generations", "6", "--vcf",
       "--ancestry-files", "--genetic-map", "--out", "sim"});
  ASSERT_EQ(sim.status, 0) << sim.output;
  const std::vector<InputMarker> input = InputMarkers(dir);
  const ProgramResult prepared = RunProgram(dir.path(), VELTRO_BINARY, PrepareArgs("selected"));
  ASSERT_EQ(prepared.status, 0) << prepared.output;

  // The chromosome is part of the key because the cohort has two, and a position may occur on
  // both.
  std::map<std::pair<std::string, long long>, size_t> rowOf;
  for (size_t l = 0; l < input.size(); ++l) rowOf[{input[l].chromosome, input[l].bp}] = l;
  const auto table = Rows(dir.Read("selected/markers.tsv"), '\t');
  ASSERT_EQ(table[0], (std::vector<std::string>{"name", "chromosome", "bp", "cM", "id", "allele1", "allele2",
                                                "unique_id", "f_difference", "gap_cM"}));
  std::vector<char> kept(input.size(), 0);
  const InputMarker* before = nullptr;
  for (size_t r = 1; r < table.size(); ++r) {
    const auto found = rowOf.find({table[r][1], std::stoll(table[r][2])});
    ASSERT_NE(found, rowOf.end()) << "markers.tsv line " << r + 1;
    const InputMarker& m = input[found->second];
    kept[found->second] = 1;
    EXPECT_EQ(table[r][4], m.id);
    EXPECT_GE(m.difference, 0.1) << m.id;
    EXPECT_NEAR(std::stod(table[r][8]), m.difference, 1e-6) << m.id;
    // Checking neighbouring rows is enough: each step must be about 0.3 cM or more, so rows out of
    // order give a negative gap and fail. The 1e-9 absorbs binary rounding, as 1.2 - 0.9 comes out
    // just under 0.3.
    if (before != nullptr && before->chromosome == m.chromosome) {
      EXPECT_GE(m.cm - before->cm, 0.3 - 1e-9) << before->id << " and " << m.id;
    }
    // The pointer stays valid because it refers to an element of input, which is const and never
    // resized.
    before = &m;
  }
  long long uninformative = 0;
  long long crowded = 0;
  for (size_t l = 0; l < input.size(); ++l) {
    if (kept[l]) continue;
    // A marker under the 0.1 floor needs no kept neighbour to justify its absence. It is counted
    // apart because the log reports the two reasons separately.
    if (input[l].difference < 0.1) {
      ++uninformative;
      continue;
    }
    ++crowded;
    bool explained = false;
    // A left-out marker at 5.0 cM with difference 0.4 is explained by a kept one at 5.2 cM with
    // 0.4 or more on the same chromosome; a tie counts.
    for (size_t k = 0; k < input.size() && !explained; ++k) {
      explained = kept[k] && input[k].chromosome == input[l].chromosome &&
                  std::fabs(input[k].cm - input[l].cm) < 0.3 && input[k].difference >= input[l].difference;
    }
    EXPECT_TRUE(explained) << input[l].id << " was left out with no kept marker as informative within 0.3 cM";
  }
  const long long selected = static_cast<long long>(table.size()) - 1;
  // With no crowded marker the neighbour check above would never have run, and the test would pass
  // without exercising the thinning.
  ASSERT_GT(crowded, 0);
  // The counts come from this test's own classification of the input, so the program must give the
  // same reason for the same number of markers.
  EXPECT_NE(dir.Read("selected/prepare.log")
                .find("  kept " + std::to_string(selected) + " of " + std::to_string(input.size()) + "; dropped " +
                      std::to_string(uninformative) + " with |f1 - f2| below 0.1, " + std::to_string(crowded) +
                      " within 0.3 cM of a more informative marker\n"),
            std::string::npos)
      << dir.Read("selected/prepare.log");
  EXPECT_NE(prepared.output.find("Kept " + std::to_string(selected) + " markers of " + std::to_string(input.size())),
            std::string::npos)
      << prepared.output;

  std::vector<std::string> all = PrepareArgs("all");
  all.push_back("--all-markers");
  const ProgramResult every = RunProgram(dir.path(), VELTRO_BINARY, all);
  ASSERT_EQ(every.status, 0) << every.output;
  const std::string genotypes = dir.Read("all/genotypes");
  // Only the first line of genotypes is parsed; it has one field per marker, so its length shows
  // that none was dropped.
  EXPECT_EQ(Rows(genotypes.substr(0, genotypes.find('\n')), ' ')[0].size(), input.size());
  // Eight columns here against ten in the selected run's table.
  EXPECT_EQ(Rows(dir.Read("all/markers.tsv"), '\t')[0].size(), 8u);
  EXPECT_NE(dir.Read("all/prepare.log").find("Marker selection: none (--all-markers)"), std::string::npos);
}

}  // namespace
}  // namespace veltro

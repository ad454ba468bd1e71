// `veltro prepare` with genetic maps as they ship: a map split into
// per-chromosome files of other layouts, given as their folder or file by
// file, writes the folder the one map writes; the b37 maps of every
// chromosome from the shapeit4-example package place the markers where an
// interpolation written in awk puts them.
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

namespace fs = std::filesystem;
using testing_support::FolderContents;
using testing_support::ProgramResult;
using testing_support::RunProgram;
using testing_support::ScratchDir;

// A simulated cohort (VCF, phenotypes, .Q, .P) of two chromosomes of the
// given lengths in Morgans, with its map in sim/cohort.map.
void SimulateCohort(const ScratchDir& dir, const std::string& lengths) {
  const ProgramResult result =
      RunProgram(dir.path(), VELTRO_SIM_BINARY,
                 {"--cases", "40", "--controls", "30", "--chromosome-length", lengths, "--markers", "25", "--vcf",
                  "--ancestry-files", "--genetic-map", "--out", "sim"});
  ASSERT_EQ(result.status, 0) << result.output;
}

ProgramResult PrepareWithMaps(const ScratchDir& dir, const std::string& vcf, const std::vector<std::string>& maps,
                              const std::string& out) {
  // Every marker kept, so that each is placed (the selection has tests of its own).
  std::vector<std::string> args = {"prepare", "--vcf", vcf, "--pheno", "sim/cohort.pheno", "--q", "sim/cohort.Q",
                                   "--p", "sim/cohort.P", "--generations", "10", "--all-markers", "--out", out};
  for (const std::string& map : maps) args.insert(args.end(), {"--map", map});
  return RunProgram(dir.path(), VELTRO_BINARY, args);
}

TEST(PrepareMaps, PerChromosomeFilesInOtherLayoutsWriteTheFolderOfTheOneMap) {
  ScratchDir dir;
  SimulateCohort(dir, "1.0,0.6");
  // Chromosome 1 as "pos chr cM" with CRLF line ends, gzipped; chromosome 2
  // as a PLINK .map; beside them a file that is no map.
  std::istringstream map(dir.Read("sim/cohort.map"));
  std::string header, chromosome, bp, cm;
  std::getline(map, header);
  std::string first = "pos\tchr\tcM\r\n", second;
  for (int id = 1; map >> chromosome >> bp >> cm; ++id) {
    if (chromosome == "1") first += bp + "\t" + chromosome + "\t" + cm + "\r\n";
    if (chromosome == "2") second += chromosome + " rs" + std::to_string(id) + " " + cm + " " + bp + "\n";
  }
  fs::create_directory(dir.path() / "maps");
  dir.Write("maps/chr1.gmap", first);
  ASSERT_EQ(RunProgram(dir.path(), "gzip", {"-n", "maps/chr1.gmap"}).status, 0);
  dir.Write("maps/chr2.map", second);
  dir.Write("maps/README", "maps of the simulated cohort\n");

  const ProgramResult one = PrepareWithMaps(dir, "sim/cohort.vcf", {"sim/cohort.map"}, "one");
  ASSERT_EQ(one.status, 0) << one.output;
  const ProgramResult folder = PrepareWithMaps(dir, "sim/cohort.vcf", {"maps"}, "folder");
  ASSERT_EQ(folder.status, 0) << folder.output;
  const ProgramResult files = PrepareWithMaps(dir, "sim/cohort.vcf", {"maps/chr1.gmap.gz", "maps/chr2.map"}, "files");
  ASSERT_EQ(files.status, 0) << files.output;
  // The logs name the maps.
  EXPECT_EQ(FolderContents(dir.path() / "folder", "prepare.log"), FolderContents(dir.path() / "one", "prepare.log"));
  EXPECT_EQ(FolderContents(dir.path() / "files", "prepare.log"), FolderContents(dir.path() / "one", "prepare.log"));

  const std::string chr1 = "Map: maps/chr1.gmap.gz (gzipped; header line \"pos chr cM\": chromosome in column 2, bp "
                           "in column 1, cM in column 3): chromosome 1, 25 points\n";
  const std::string chr2 = "Map: maps/chr2.map (no header line; a PLINK .map (chr ID cM bp): chromosome in column 1, "
                           "bp in column 4, cM in column 3): chromosome 2, 25 points\n";
  EXPECT_NE(folder.output.find("Map folder maps: 2 map files (2 layouts, see prepare.log): chromosomes 1-2, 50 "
                               "points; 1 other file left out\n"),
            std::string::npos)
      << folder.output;
  const std::string log = dir.Read("folder/prepare.log");
  EXPECT_NE(log.find(chr1 + chr2), std::string::npos) << log;
  EXPECT_NE(files.output.find(chr1 + chr2), std::string::npos) << files.output;
}

// Linear interpolation in bp between the map points around each marker of
// markers.tsv (the end point's cM beyond the ends), in awk over zcat.
const char kAwkInterpolation[] = R"(
NR == FNR { if ($1 != "pos") { n[$2]++; b[$2, n[$2]] = $1; m[$2, n[$2]] = $3 } next }
FNR > 1 {
  c = $2; x = $3; k = n[c]
  if (x <= b[c, 1]) y = m[c, 1]
  else if (x >= b[c, k]) y = m[c, k]
  else {
    lo = 1; hi = k
    while (hi - lo > 1) { mid = int((lo + hi) / 2); if (b[c, mid] <= x) lo = mid; else hi = mid }
    y = m[c, lo] + (x - b[c, lo]) * (m[c, hi] - m[c, lo]) / (b[c, hi] - b[c, lo])
  }
  printf "%s %.9f\n", $1, y
})";

TEST(PrepareMaps, TheShippedMapsOfEveryChromosomePlaceTheMarkersAsAwkInterpolates) {
  const std::string tarball = "/usr/share/doc/shapeit4/examples/maps/genetic_maps.b37.tar.gz";
  if (!fs::exists(tarball)) GTEST_SKIP() << tarball << " is not installed (scripts/install-build-deps.sh installs it)";
  ScratchDir dir;
  SimulateCohort(dir, "0.6,0.4");
  fs::create_directory(dir.path() / "b37");
  ASSERT_EQ(RunProgram(dir.path(), "tar", {"-xzf", tarball, "-C", "b37"}).status, 0);
  // The cohort's chromosomes 1 and 2 (60 and 40 Mb) become 20 and 21 (63 and 48 Mb).
  std::istringstream vcf(dir.Read("sim/cohort.vcf"));
  std::string renamed;
  for (std::string line; std::getline(vcf, line);) {
    const size_t at = line.rfind("##contig=<ID=", 0) == 0 ? 13 : (line[0] == '#' ? std::string::npos : 0);
    if (at != std::string::npos) line.replace(at, 1, line[at] == '1' ? "20" : "21");
    renamed += line + "\n";
  }
  dir.Write("sim/renamed.vcf", renamed);

  const ProgramResult result = PrepareWithMaps(dir, "sim/renamed.vcf", {"b37"}, "out");
  ASSERT_EQ(result.status, 0) << result.output;
  // 3303900 points: zcat of chr1 to chr22, less their header lines.
  EXPECT_NE(result.output.find("Map folder b37: 25 map files (gzipped; header line \"pos chr cM\": chromosome in "
                               "column 2, bp in column 1, cM in column 3): chromosomes 1-22, 3303900 points; passed "
                               "over chromosome X\n"),
            std::string::npos)
      << result.output;

  const ProgramResult expected = RunProgram(
      dir.path(), "/bin/sh",
      {"-c", "zcat b37/chr20.b37.gmap.gz b37/chr21.b37.gmap.gz | awk \"$0\" - out/markers.tsv", kAwkInterpolation});
  ASSERT_EQ(expected.status, 0);
  std::istringstream awk(expected.output), markers(dir.Read("out/markers.tsv"));
  std::string line, name, chromosome, id, bp;
  std::getline(markers, line);  // header
  int compared = 0;
  for (double cm = 0, awkCm = 0; markers >> name >> chromosome >> bp >> cm && std::getline(markers, line);) {
    ASSERT_TRUE(awk >> id >> awkCm);
    EXPECT_EQ(id, name);
    EXPECT_NEAR(cm, awkCm, 1e-6) << name;  // markers.tsv writes six decimals
    ++compared;
  }
  EXPECT_EQ(compared, 50);
}

}  // namespace
}  // namespace veltro

// Genetic maps as they ship: one small file per layout and quirk (gzipped,
// bgzipped, with and without a header, CRLF line ends, per-chromosome files
// in a folder, several files), with the points each must give or the
// refusal, worked out by hand from the text of the file.
#include <gtest/gtest.h>
#include <htslib/bgzf.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "prepare/genetic_map.h"
#include "prepare/prepare_error.h"
#include "scratch.h"

namespace veltro::prepare {
namespace {

namespace fs = std::filesystem;
using testing_support::ScratchDir;

// Writes text as name inside dir: gzipped by gzip for *.gz, bgzipped for *.bgz.
void WriteMapFile(const ScratchDir& dir, const std::string& name, const std::string& text) {
  // A name may hold a folder, as in "maps/chr1.gmap.gz", which must exist before the file is
  // opened; for a bare name the parent is the scratch folder itself and nothing is created.
  fs::create_directories((dir.path() / name).parent_path());
  const std::string path = (dir.path() / name).string();
  // The length is tested first because size() is unsigned: for a name shorter than four characters
  // the subtraction would wrap and compare would throw std::out_of_range.
  if (name.size() > 4 && name.compare(name.size() - 4, 4, ".bgz") == 0) {
    BGZF* file = bgzf_open(path.c_str(), "w");
    // An ASSERT returns from this helper only, which is why it must be void; the calling test
    // records the failure and carries on.
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(bgzf_write(file, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    // Closing flushes the last compressed block and writes the end marker, so a full disk may show
    // only here and the status is checked as well as the write's.
    ASSERT_EQ(bgzf_close(file), 0);
    return;
  }
  const bool gzipped = name.size() > 3 && name.compare(name.size() - 3, 3, ".gz") == 0;
  // gzip replaces a file by its packed form, so the text first goes under the name without ".gz":
  // "x.map" is written, then becomes "x.map.gz". No plain copy stays behind for a folder case to
  // find twice.
  const std::string plain = gzipped ? name.substr(0, name.size() - 3) : name;
  dir.Write(plain, text);
  if (gzipped) {
    // With -n no file name or time goes into the gzip header. gzip does not silently overwrite an
    // existing target, so a packed name can be written once per scratch folder.
    ASSERT_EQ(std::system(("gzip -n " + testing_support::ShellQuote((dir.path() / plain).string())).c_str()), 0);
  }
}

// The points of a map as "chromosome:bp:cM ...", cM as %g writes it.
std::string PointsText(const GeneticMap& map) {
  std::string text;
  for (const auto& [autosome, points] : map.points) {
    for (const MapPoint& point : points) {
      char cm[32];
      // %g keeps six significant digits and drops trailing zeros: 0.000000 gives "0", 1.0 gives
      // "1" and 0.001056 stays as it is. The longest such text, like "-1.23457e-308", fits the 32
      // characters with room to spare.
      std::snprintf(cm, sizeof cm, "%g", point.cm);
      // The blank goes before every point but the first, so the expected strings carry none at
      // either end. A map without points gives "", the same text a refusal leaves.
      text += (text.empty() ? "" : " ") + std::to_string(autosome) + ":" + std::to_string(point.bp) + ":" + cm;
    }
  }
  return text;
}

// What reading the --map arguments gives: the joined points and the first
// file's layout, or the refusal with the scratch folder written DIR.
struct Outcome {
  // Stays empty when reading or joining throws, since it is assigned last; the table relies on
  // this to tell a refusal from a result.
  std::string points;
  // Can be filled beside a refusal: when two files hold the same chromosome, both are read and the
  // layout noted before the join refuses them.
  std::string layout;
  std::string refusal;
};

// Takes the same steps for one file, several files or a folder: each argument is expanded to its
// files, each file read, and the maps joined in that order. Arguments are names inside the scratch
// folder. Only a PrepareError counts as a refusal; another exception escapes and fails the test.
Outcome ReadMaps(const ScratchDir& dir, const std::vector<std::string>& arguments) {
  Outcome outcome;
  try {
    std::vector<GeneticMap> maps;
    for (const std::string& argument : arguments) {
      for (const std::string& path : MapFilesOf((dir.path() / argument).string()).maps) {
        maps.push_back(ReadGeneticMapFile(path));
      }
    }
    // Read before the join, because the maps are moved from on the next line. With no map at all,
    // at(0) throws std::out_of_range, which the handler below does not catch.
    outcome.layout = maps.at(0).layout;
    outcome.points = PointsText(JoinMaps(std::move(maps), "maps"));
  } catch (const PrepareError& error) {
    outcome.refusal = error.what();
    const std::string folder = dir.path().string();
    // The scratch path differs from run to run, so each occurrence is replaced, not just the
    // first: the refusal of a chromosome in two maps names two files.
    for (std::size_t at; (at = outcome.refusal.find(folder)) != std::string::npos;) outcome.refusal.replace(at, folder.size(), "DIR");
  }
  return outcome;
}

// The table fills this by position, so the order of the fields matters. An empty points string
// marks a case that must be refused, and layoutOrRefusal is then compared with the message instead
// of the layout.
struct MapCase {
  const char* what;
  std::vector<std::pair<std::string, std::string>> files;  // name, text
  std::vector<std::string> arguments;                      // of --map
  std::string points;                                      // expected; empty when refused
  std::string layoutOrRefusal;                             // the first file's layout, or the refusal
};

const MapCase kMapCases[] = {
    {"a PLINK .map: chr ID cM bp without a header",
     {{"x.map", "1 rs1 1.0 1000\n1 rs2 2.0 3000\nX rs3 0.5 10\n"}},
     {"x.map"},
     "1:1000:1 1:3000:2",
     "no header line; a PLINK .map (chr ID cM bp): chromosome in column 1, bp in column 4, cM in column 3"},
    {"chr bp rate cM without a header, told from a PLINK .map by its column of whole positions",
     {{"x.map", "1 1000 0.5 1.0\n1 3000 0.5 2.0\n"}},
     {"x.map"},
     "1:1000:1 1:3000:2",
     "no header line; chr bp rate cM: chromosome in column 1, bp in column 2, cM in column 4"},
    {"chr bp cM without a header",
     {{"x.map", "chr1 1000 1.0\nchr1 3000 2.0\nchr2 500 0.25\n"}},
     {"x.map"},
     "1:1000:1 1:3000:2 2:500:0.25",
     "no header line; chr bp cM: chromosome in column 1, bp in column 2, cM in column 3"},
    {"bp chr cM without a header, told by which column holds chromosome names",
     {{"x.map", "61795 20 0.000000\n63231 20 0.001056\n63244 20 0.001066\n"}},
     {"x.map"},
     "20:61795:0 20:63231:0.001056 20:63244:0.001066",
     "no header line; bp chr cM: chromosome in column 2, bp in column 1, cM in column 3"},
    {"bp chr cM without a header, starting on a chromosome that is no autosome",
     {{"x.map", "10 6_ssto_hap7 0.1\n61795 20 0.000000\n63231 20 0.001056\n"}},
     {"x.map"},
     "20:61795:0 20:63231:0.001056",
     "no header line; bp chr cM: chromosome in column 2, bp in column 1, cM in column 3"},
    {"chromosome first when either column could be the chromosome",
     {{"x.map", "1 5 0.5\n1 7 0.75\n"}},
     {"x.map"},
     "1:5:0.5 1:7:0.75",
     "no header line; chr bp cM: chromosome in column 1, bp in column 2, cM in column 3"},
    {"gzipped pos chr cM under a header, as the per-chromosome maps ship",
     {{"chr20.b37.gmap.gz", "pos\tchr\tcM\n61795\t20\t0.000000\n63231\t20\t0.001056\n"}},
     {"chr20.b37.gmap.gz"},
     "20:61795:0 20:63231:0.001056",
     "gzipped; header line \"pos chr cM\": chromosome in column 2, bp in column 1, cM in column 3"},
    {"four columns under a header, read by their names and not as a PLINK .map",
     {{"x.map", "#chrom pos snp Genetic_Map(cM)\nchr1 1000 rs1 1.0\nchr1 3000 rs2 2.0\n"}},
     {"x.map"},
     "1:1000:1 1:3000:2",
     "header line \"#chrom pos snp Genetic_Map(cM)\": chromosome in column 1, bp in column 2, cM in column 4"},
    {"CRLF line ends, bgzipped",
     {{"x.txt.bgz", "chr\tposition\tcM\r\n1\t1000\t1.0\r\n1\t3000\t2.0\r\n"}},
     {"x.txt.bgz"},
     "1:1000:1 1:3000:2",
     "gzipped; header line \"chr position cM\": chromosome in column 1, bp in column 2, cM in column 3"},
    {"a folder of per-chromosome files, one of them chrX, beside a README",
     {{"maps/chr1.gmap.gz", "pos chr cM\n1000 1 1.0\n3000 1 2.0\n"},
      {"maps/chr2.gmap.gz", "pos chr cM\n500 2 0.25\n"},
      {"maps/chrX.gmap.gz", "pos chr cM\n10 X 0.5\n"},
      {"maps/README.txt", "maps of b37\n"}},
     {"maps"},
     "1:1000:1 1:3000:2 2:500:0.25",
     "gzipped; header line \"pos chr cM\": chromosome in column 2, bp in column 1, cM in column 3"},
    {"--map given twice, in two layouts",
     {{"a.map", "1 1000 1.0\n1 3000 2.0\n"}, {"b.map.gz", "pos chr cM\n500 2 0.25\n"}},
     {"a.map", "b.map.gz"},
     "1:1000:1 1:3000:2 2:500:0.25",
     "no header line; chr bp cM: chromosome in column 1, bp in column 2, cM in column 3"},
    {"a cM that decreases, in a gzipped file",
     {{"x.map.gz", "chr pos cM\n1 1000 1.0\n1 2000 1.5\n1 3000 1.25\n"}},
     {"x.map.gz"},
     "",
     "DIR/x.map.gz line 4: chromosome 1 at bp 3000, cM 1.25 comes after bp 2000, cM 1.5; expected both to increase "
     "along the chromosome"},
    {"a bp that decreases, without a header",
     {{"x.map", "1 3000 1.0\n1 1000 2.0\n"}},
     {"x.map"},
     "",
     "DIR/x.map line 2: chromosome 1 at bp 1000, cM 2 comes after bp 3000, cM 1; expected both to increase along "
     "the chromosome"},
    {"a chromosome in two files",
     {{"a.map", "1 1000 1.0\n"}, {"b.map", "pos chr cM\n2000 chr1 2.0\n"}},
     {"a.map", "b.map"},
     "",
     "chromosome 1 is in two maps, DIR/a.map and DIR/b.map; give each chromosome in one map only"},
    {"a chromosome in two files of a folder",
     {{"maps/chr1.map", "1 1000 1.0\n"}, {"maps/chr1_again.map", "chr1 2000 2.0\n"}},
     {"maps"},
     "",
     "chromosome 1 is in two maps, DIR/maps/chr1.map and DIR/maps/chr1_again.map; give each chromosome in one map "
     "only"},
    {"a header without a chromosome column, the chromosome in the file name",
     {{"genetic_map_chr2_b37.txt", "position COMBINED_rate(cM/Mb) Genetic_Map(cM)\n1000 0.5 1.0\n3000 0.5 2.0\n"}},
     {"genetic_map_chr2_b37.txt"},
     "2:1000:1 2:3000:2",
     "header line \"position COMBINED_rate(cM/Mb) Genetic_Map(cM)\": chromosome 2 from the file name, bp in column "
     "1, cM in column 3"},
    {"a header without a chromosome column, nor the file name one",
     {{"chr1_or_chr2.map", "position COMBINED_rate(cM/Mb) Genetic_Map(cM)\n1000 0.5 1.0\n"}},
     {"chr1_or_chr2.map"},
     "",
     "DIR/chr1_or_chr2.map line 1: the header names no chromosome (chr, chrom or chromosome) column and the file "
     "name no chromosome (chrN); found \"position COMBINED_rate(cM/Mb) Genetic_Map(cM)\""},
    {"a header with two cM columns",
     {{"x.map", "chr pos cM Genetic_Map(cM)\n1 1000 1.0 1.0\n"}},
     {"x.map"},
     "",
     "DIR/x.map line 1: the header names two cM (cM, genetic_map or NAME(cM)) columns, \"cM\" (column 3) and "
     "\"Genetic_Map(cM)\" (column 4)"},
    {"five columns without a header",
     {{"x.map", "1 rs1 1000 0.5 1.0\n"}},
     {"x.map"},
     "",
     "DIR/x.map line 1: expected a header line naming the chromosome, bp and cM columns, or without one 3 columns "
     "(chr bp cM, or bp chr cM) or 4 (a PLINK .map, chr ID cM bp, or chr bp rate cM); found 5 columns"},
    {"a folder without map files",
     {{"maps/README", "maps of b37\n"}},
     {"maps"},
     "",
     "DIR/maps: a folder without map files (named *.map, *.gmap, *.txt or *.tsv, gzipped or not); found "
     "DIR/maps/README"},
};

TEST(PrepareMapFiles, EachLayoutAndQuirkGivesItsPointsOrItsRefusal) {
  for (const MapCase& c : kMapCases) {
    // Adds the case's description to a failure, which would otherwise not tell which row of the
    // table it came from.
    SCOPED_TRACE(c.what);
    // A new folder for each case, since many of them reuse the name x.map and a folder case must
    // see its own files only.
    ScratchDir dir;
    for (const auto& [name, text] : c.files) WriteMapFile(dir, name, text);
    const Outcome outcome = ReadMaps(dir, c.arguments);
    EXPECT_EQ(outcome.points, c.points);
    // The expected points choose what is compared: "" means the refusal, anything else the layout.
    // A map wrongly accepted or refused already fails on the points above.
    EXPECT_EQ(c.points.empty() ? outcome.refusal : outcome.layout, c.layoutOrRefusal);
  }
}

// A packed folder (as the maps of every chromosome ship) and a gzipped file
// cut short are refused, the first with the way to unpack it.
TEST(PrepareMapFiles, ATarArchiveAndDamagedDataAreRefused) {
  ScratchDir dir;
  WriteMapFile(dir, "maps/chr1.gmap", "pos chr cM\n1000 1 1.0\n");
  // -C makes the member names relative ("maps/chr1.gmap"), and the archive lies beside the packed
  // folder, not inside it.
  ASSERT_EQ(std::system(("tar -czf " + (dir.path() / "maps.tar.gz").string() + " -C " + dir.path().string() + " maps").c_str()), 0);
  EXPECT_EQ(ReadMaps(dir, {"maps.tar.gz"}).refusal,
            "DIR/maps.tar.gz is a tar archive; unpack it (tar -xf DIR/maps.tar.gz) and give the folder of its files");

  std::string text = "pos chr cM\n";
  // Gives 19900 points from bp 1000 to 199990, with cM as bp / 1000, so both columns increase and
  // the cut is the only ground for refusal. The text must stay long enough to compress to more
  // than 2000 bytes, or the cut below would remove nothing.
  for (int bp = 1000; bp < 200000; bp += 10) text += std::to_string(bp) + " 1 " + std::to_string(bp / 1000.0) + "\n";
  WriteMapFile(dir, "x.map.gz", text);
  // The start of the gzip stream is kept, so the file still looks gzipped; its data stop midway
  // and the closing checksum is gone.
  dir.Write("x.map.gz", dir.Read("x.map.gz").substr(0, 2000));  // cut short, as by a download that broke off
  // rfind with position 0 matches at the start only, so this tests the beginning of the message
  // and leaves the wording after it free. The second ReadMaps runs only when the check fails.
  EXPECT_EQ(ReadMaps(dir, {"x.map.gz"}).refusal.rfind("DIR/x.map.gz: the compressed data are damaged", 0), 0u)
      << ReadMaps(dir, {"x.map.gz"}).refusal;
}

// The chr20 map the shapeit4-example package ships; its size and end points
// as zcat, wc -l and tail show them.
TEST(PrepareMapFiles, TheShippedChromosome20MapReadsWhole) {
  const std::string shipped = "/usr/share/doc/shapeit4/examples/test/chr20.b37.gmap.gz";
  // The file comes from a system package, so a machine without it skips the test instead of
  // failing it.
  if (!fs::exists(shipped)) GTEST_SKIP() << shipped << " is not installed (scripts/install-build-deps.sh installs it)";
  const GeneticMap map = ReadGeneticMapFile(shipped);
  EXPECT_EQ(map.layout, "gzipped; header line \"pos chr cM\": chromosome in column 2, bp in column 1, cM in column 3");
  // Must stop the test on failure, as the lookup of chromosome 20 below would throw if it were
  // absent; the size check after it guards front() and back() likewise.
  ASSERT_EQ(map.points.size(), 1u);
  const std::vector<MapPoint>& points = map.points.at(20);
  ASSERT_EQ(points.size(), 82962u);  // 82963 lines, the first a header
  EXPECT_EQ(points.front().bp, 61795);
  EXPECT_EQ(points.front().cm, 0.0);
  EXPECT_EQ(points.back().bp, 62949445);
  // EXPECT_EQ compares doubles exactly: the text in the file must be parsed to the same double as
  // this literal, with no rounding on the way.
  EXPECT_EQ(points.back().cm, 108.266934);
}

}  // namespace
}  // namespace veltro::prepare

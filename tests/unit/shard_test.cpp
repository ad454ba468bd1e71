// The chromosomes of a map, the lists that choose among them, and the
// shard's partial file read back.
#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#include "config/params.h"
#include "report/report_memory.h"
#include "run/run_arrays.h"
#include "scratch.h"
#include "shard/chromosomes.h"
#include "shard/shard_file.h"

namespace veltro {
namespace {

// Six loci: chromosome 1 of loci 0-1, 2 of locus 2, 3 of loci 3-5 (a zero
// distance inside it is linked).
const std::vector<double> kMap = {0.0, 0.1, -1.0, -1.0, 0.0, 0.2};

TEST(MapChromosomes, StartAtTheFirstLocusAndAtEveryUnlinkedOne) {
  const std::vector<Chromosome> map = MapChromosomes(kMap, 6);
  ASSERT_EQ(map.size(), 3u);
  const int first[] = {0, 2, 3}, loci[] = {2, 1, 3};
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(map[i].name, std::to_string(i + 1));
    EXPECT_EQ(map[i].loci.first, first[i]);
    EXPECT_EQ(map[i].loci.loci, loci[i]);
  }
  EXPECT_EQ(MapChromosomes({}, 4).size(), 1u) << "a map without distances is one chromosome";
}

TEST(ChooseChromosomes, ReadsNamesAndRangesInMapOrder) {
  const std::vector<Chromosome> map = MapChromosomes(kMap, 6);
  const struct {
    std::string list;
    std::string chosen;   // names, comma-separated; "" when refused
    std::string problem;  // part of the refusal
  } cases[] = {
      {"1-3", "1,2,3", ""},
      {"3,1", "1,3", ""},
      {"2-2", "2", ""},
      {"1,2-3", "1,2,3", ""},
      {"4", "", "\"4\" is not a chromosome"},
      {"3-1", "", "against the map's order"},
      {"1-4", "", "names \"4\""},
      {"1,1", "", "named twice"},
      {"1-2,2", "", "named twice"},
      {"1,", "", "empty item"},
      {",1", "", "empty item"},
  };
  for (const auto& c : cases) {
    std::vector<Chromosome> chosen;
    const std::string problem = ChooseChromosomes(c.list, map, chosen);
    if (c.chosen.empty()) {
      EXPECT_NE(problem.find(c.problem), std::string::npos) << c.list << ": " << problem;
      continue;
    }
    EXPECT_EQ(problem, "") << c.list;
    std::string names;
    for (const Chromosome& chromosome : chosen) names += (names.empty() ? "" : ",") + chromosome.name;
    EXPECT_EQ(names, c.chosen) << c.list;
  }
}

TEST(NameChromosomes, TakesTheMarkerTablesNamesOnlyWhenTheyTellTheChromosomesApart) {
  const struct {
    std::vector<std::string> perLocus;  // the marker table's chromosome of each locus
    std::string names;                  // the chromosomes' names after
  } cases[] = {
      {{"20", "20", "21", "X", "X", "X"}, "20,21,X"},
      {{"20", "20", "20", "X", "X", "X"}, "1,2,3"},  // two chromosomes would share a name
      {{"20", "20", "", "X", "X", "X"}, "1,2,3"},    // a chromosome without one
      {{"20", "20"}, "1,2,3"},                       // a table of fewer markers
      {{}, "1,2,3"},
  };
  for (const auto& c : cases) {
    std::vector<Chromosome> map = MapChromosomes(kMap, 6);
    NameChromosomes(c.perLocus, map);
    std::string names;
    for (const Chromosome& chromosome : map) names += (names.empty() ? "" : ",") + chromosome.name;
    EXPECT_EQ(names, c.names);
  }
}

TEST(ChromosomeListText, WritesRunsOfTheMapAsRanges) {
  const std::vector<Chromosome> map = MapChromosomes(kMap, 6);
  EXPECT_EQ(ChromosomeListText(map, map), "1-3");
  EXPECT_EQ(ChromosomeListText({map[0], map[2]}, map), "1,3");
  EXPECT_EQ(ChromosomeListText({map[1], map[2]}, map), "2-3");
}

// The file's bytes as a shard writes them.
std::string FileOf(const ShardPart& part) {
  std::string bytes = ShardFileHead(part);
  for (const std::string_view piece : ShardFileBody(part)) bytes += piece;
  return bytes;
}

// Two loci of chromosome 2, both groups (two cases, one control), one null
// data set; values that only an exact copy keeps.
const std::vector<double> kCaseAncestry = {0.1, 1.0 / 3.0}, kCaseVariance = {1e-300, 2.5};
const std::vector<double> kControlAncestry = {0.7, -0.0}, kControlVariance = {3.0, 4.0};
const std::vector<float> kMembers = {0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 1.0f / 3.0f};
const std::vector<float> kSums = {1.5f, 2.5f, 0.25f, 0.125f};

template <class T>
std::vector<T> Values(const ValuesView<T>& view) {
  return std::vector<T>(view.begin(), view.end());
}

ShardPart SmallPart() {
  ShardPart part;
  part.identity.version = "test";
  part.identity.settings = {{"NUMLOCI", "6"}};
  part.identity.ending = kShardIdentityEnding;
  part.genomeLoci = 6;
  part.chromosomeList = "2";
  part.chromosomes = {Chromosome{"2", LocusSpan{2, 2}}};
  part.controls = true;
  part.caseMembers = 2;
  part.controlMembers = 1;
  part.dataSets = 1;
  part.caseAncestry = ValuesView<double>(kCaseAncestry);
  part.caseNullVariance = ValuesView<double>(kCaseVariance);
  part.controlAncestry = ValuesView<double>(kControlAncestry);
  part.controlNullVariance = ValuesView<double>(kControlVariance);
  part.memberAncestry = ValuesView<float>(kMembers);
  part.dataSetSums = ValuesView<float>(kSums);
  return part;
}

TEST(ShardFile, ReadsBackWhatItWrote) {
  const ShardPart part = SmallPart();
  const std::string bytes = FileOf(part);
  ASSERT_EQ((bytes.size() - (4 * 8 + 4 * 8 + 6 * 4 + 4 * 4)) % 8, 0u) << "the body starts at a multiple of 8 bytes";
  ShardPart read;
  ASSERT_EQ(ParseShardFile(bytes, "p", read), "");
  EXPECT_EQ(IdentityText(read.identity), IdentityText(part.identity));
  EXPECT_EQ(read.chromosomeList, "2");
  ASSERT_EQ(read.chromosomes.size(), 1u);
  EXPECT_EQ(read.chromosomes[0].loci.first, 2);
  EXPECT_EQ(Values(read.caseAncestry), kCaseAncestry);
  EXPECT_EQ(Values(read.caseNullVariance), kCaseVariance);
  EXPECT_EQ(Values(read.controlAncestry), kControlAncestry);
  EXPECT_EQ(Values(read.controlNullVariance), kControlVariance);
  EXPECT_EQ(Values(read.memberAncestry), kMembers);
  EXPECT_EQ(Values(read.dataSetSums), kSums);
}

TEST(ShardFile, RefusesAFileThatIsNotWhole) {
  const std::string bytes = FileOf(SmallPart());
  const struct {
    std::string bytes;
    std::string problem;
  } cases[] = {
      {bytes.substr(0, bytes.size() - 1), "shorter than its head says"},
      {bytes + "x", "bytes after its body"},
      {"veltro-shard\t2\n", "version 2"},
      {"something else\n", "expected a \"veltro-shard\" line"},
      {bytes.substr(0, bytes.find("genome-loci")) + "genome-loci\t0\n", "at least 1"},
  };
  for (const auto& c : cases) {
    ShardPart read;
    const std::string problem = ParseShardFile(c.bytes, "p", read);
    EXPECT_NE(problem.find(c.problem), std::string::npos) << problem;
    EXPECT_EQ(problem.rfind("\"p\"", 0), 0u) << "the message names the file: " << problem;
  }
}

// A shard's run is measured with its genotype table of its own loci: a
// quarter byte (the packed width) fewer for every copy of the loci it does
// not hold, all else the same.
TEST(ShardMemory, TheGenotypeTableIsMeasuredAtTheLociItHolds) {
  testing_support::ScratchDir dir;
  dir.Write("data", "1 2 1 2\n");
  Settings s;
  PresetValues(s);
  s.NUMINDS = 10;
  s.NUMLOCI = 100;
  s.LINES = 2;
  s.DATAFILE = (dir.path() / "data").string();
  const std::int64_t whole = RunBytes(s, 1, KeptAncestry{});
  const std::int64_t shard = RunBytes(s, 1, KeptAncestry{}, {{10, 30}, {70, 10}});
  // Beside its genotypes the shard keeps the place of each locus of the map,
  // and forms its partial file (of its 40 loci) in place of the report.
  const auto places = static_cast<std::int64_t>(100 * sizeof(std::ptrdiff_t));
  EXPECT_EQ(whole - shard, 10 * 2 * (100 - 40) / 4 - places + ReportBytes(s) - 40 * PartBytesPerLocus(s));
}

// The partial file's bytes per locus, counted by hand from its format: two
// doubles per group (its ancestry and null variance), with controls a float
// per member, and a float per group and null data set.
TEST(ShardMemory, ThePartialFileIsCountedFromItsSeries) {
  struct Case {
    int whichTest, extremes;
    std::int64_t bytes;
  };
  const Case cases[] = {
      {0, 0, 2 * 8},                        // cases only: the settings of the test above
      {1, 5, 2 * 8 + 5 * 4},                // cases only, five null data sets
      {2, 3, 2 * 2 * 8 + (10 + 2 * 3) * 4},  // ten members' rows, three data sets of two groups
  };
  for (const Case& c : cases) {
    Settings s;
    PresetValues(s);
    s.NUMINDS = 10;
    s.WHICHTEST = c.whichTest;
    s.EXTREMES = c.extremes;
    EXPECT_EQ(PartBytesPerLocus(s), c.bytes) << "WHICHTEST " << c.whichTest << ", EXTREMES " << c.extremes;
  }
}

}  // namespace
}  // namespace veltro

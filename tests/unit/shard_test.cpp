// The chromosomes of a map, the lists that choose among them, and the
// shard's partial file read back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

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
  part.caseAncestry = {0.1, 1.0 / 3.0};
  part.caseNullVariance = {1e-300, 2.5};
  part.controlAncestry = {0.7, -0.0};
  part.controlNullVariance = {3.0, 4.0};
  part.memberAncestry = {0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 1.0f / 3.0f};
  part.dataSetSums = {1.5f, 2.5f, 0.25f, 0.125f};
  return part;
}

TEST(ShardFile, ReadsBackWhatItWrote) {
  const ShardPart part = SmallPart();
  const std::string bytes = FileOf(part);
  ShardPart read;
  ASSERT_EQ(ParseShardFile(bytes, "p", read), "");
  EXPECT_EQ(IdentityText(read.identity), IdentityText(part.identity));
  EXPECT_EQ(read.chromosomeList, "2");
  ASSERT_EQ(read.chromosomes.size(), 1u);
  EXPECT_EQ(read.chromosomes[0].loci.first, 2);
  EXPECT_EQ(read.caseAncestry, part.caseAncestry);
  EXPECT_EQ(read.caseNullVariance, part.caseNullVariance);
  EXPECT_EQ(read.controlAncestry, part.controlAncestry);
  EXPECT_EQ(read.controlNullVariance, part.controlNullVariance);
  EXPECT_EQ(read.memberAncestry, part.memberAncestry);
  EXPECT_EQ(read.dataSetSums, part.dataSetSums);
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

}  // namespace
}  // namespace veltro

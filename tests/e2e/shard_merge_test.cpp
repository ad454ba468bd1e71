// A run cut by chromosome: shards merged in the run folder give every file of
// the whole run with the counter stream, byte for byte (the run log aside),
// whatever the split and the threads of each shard; and merge refuses a shard
// set that is not one whole run, naming the shard.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "scratch.h"

namespace veltro {
namespace {

using testing_support::FolderContents;
using testing_support::ProgramResult;
using testing_support::RunProgram;
using testing_support::ScratchDir;

// Four chromosomes of 61 loci (so that some start at an odd locus), cases
// and controls, a few replicates and null data sets.
void SimulateCohort(const ScratchDir& dir) {
  const std::vector<std::string> args = {"--cases", "30", "--controls", "25", "--chromosomes", "4", "--markers",
                                         "61", "--mcreps", "5", "--extremes", "4", "--out", "."};
  ASSERT_EQ(RunProgram(dir.path(), VELTRO_SIM_BINARY, args).status, 0);
}

const std::vector<std::string> kRun = {"--seed", "7", "--stream", "counter"};

std::vector<std::string> With(std::vector<std::string> args, const std::vector<std::string>& more) {
  args.insert(args.end(), more.begin(), more.end());
  return args;
}

// Every file of the folder but the run log.
std::map<std::string, std::string> Results(const ScratchDir& dir) {
  std::map<std::string, std::string> files = FolderContents(dir.path());
  files.erase("output.log");
  return files;
}

// Runs one shard per list, each in its own folder under shards, and returns
// their folders.
std::vector<std::string> RunShards(const ScratchDir& run, const ScratchDir& shards, const std::vector<std::string>& lists,
                                   const std::string& threads, const std::vector<std::string>& base = kRun) {
  std::vector<std::string> folders;
  for (const std::string& list : lists) {
    const std::string folder = (shards.path() / ("shard_" + list)).string();
    const ProgramResult shard = RunProgram(
        run.path(), VELTRO_BINARY, With(base, {"--threads", threads, "--chromosomes", list, "--shard-out", folder}));
    EXPECT_EQ(shard.status, 0) << list << "\n" << shard.output;
    folders.push_back(folder);
  }
  return folders;
}

TEST(ShardMerge, MergedShardsAreTheWholeCounterRun) {
  ScratchDir whole;
  SimulateCohort(whole);
  const ProgramResult wholeRun = RunProgram(whole.path(), VELTRO_BINARY, With(kRun, {"--threads", "2"}));
  ASSERT_EQ(wholeRun.status, 0) << wholeRun.output;
  const std::map<std::string, std::string> expected = Results(whole);
  ASSERT_TRUE(expected.count("output_extrs2") == 1 && expected.count("output_report.html") == 1);

  const std::vector<std::vector<std::string>> splits = {{"1-4"}, {"1-2", "3-4"}, {"1,3", "2,4"}, {"4", "2", "3", "1"}};
  for (const auto& split : splits) {
    for (const std::string threads : {"1", "3"}) {
      const std::string where = split.front() + "... on " + threads + " threads";
      ScratchDir run, shards;
      SimulateCohort(run);
      const std::map<std::string, std::string> before = FolderContents(run.path());
      const std::vector<std::string> folders = RunShards(run, shards, split, threads);
      EXPECT_TRUE(FolderContents(run.path()) == before) << where << ": a shard wrote in the run folder";
      const ProgramResult merge = RunProgram(run.path(), VELTRO_BINARY, With({"merge"}, folders));
      ASSERT_EQ(merge.status, 0) << where << "\n" << merge.output;
      const std::map<std::string, std::string> merged = Results(run);
      EXPECT_EQ(merged.size(), expected.size()) << where;
      for (const auto& [name, content] : expected) {
        const auto found = merged.find(name);
        ASSERT_NE(found, merged.end()) << where << ": " << name << " missing";
        EXPECT_TRUE(found->second == content) << where << ": " << name << " differs";
      }
      const std::string log = run.Read("output.log");
      for (std::size_t i = 0; i < split.size(); ++i) {
        EXPECT_NE(log.find("shard\t" + folders[i] + "\t" + split[i] + "\n"), std::string::npos) << where << ": " << log;
      }
    }
  }
}

// A marker table that names the chromosomes (as a prepared folder's does)
// names them for the lists too; the merge is still the whole run.
TEST(ShardMerge, TheMarkerTableNamesTheChromosomes) {
  const auto withTable = [](const ScratchDir& dir) {
    SimulateCohort(dir);
    const char* names[] = {"3", "5", "7", "X"};
    std::string table = "name\tchromosome\tbp\tcM\tid\tallele1\tallele2\n";
    for (int l = 0; l < 4 * 61; ++l) {
      table += "m" + std::to_string(l) + "\t" + names[l / 61] + "\t" + std::to_string(1000 + l) + "\t0\tm" +
               std::to_string(l) + "\tA\tG\n";
    }
    dir.Write("markers.tsv", table);
  };
  ScratchDir whole, run, shards;
  withTable(whole);
  withTable(run);
  ASSERT_EQ(RunProgram(whole.path(), VELTRO_BINARY, kRun).status, 0);
  const ProgramResult unknown =
      RunProgram(run.path(), VELTRO_BINARY, With(kRun, {"--chromosomes", "1", "--shard-out", "x"}));
  EXPECT_NE(unknown.output.find("(the map has chromosomes 3-X)"), std::string::npos) << unknown.output;
  const std::vector<std::string> folders = RunShards(run, shards, {"3,7", "5,X"}, "2");
  const ProgramResult merge = RunProgram(run.path(), VELTRO_BINARY, With({"merge"}, folders));
  ASSERT_EQ(merge.status, 0) << merge.output;
  EXPECT_TRUE(Results(run) == Results(whole));
  EXPECT_NE(run.Read("output.log").find("shard\t" + folders[1] + "\t5,X\n"), std::string::npos);
}

// A shard set that is not one whole run, and shards that cannot run.
TEST(ShardMerge, RefusesWhatIsNotOneWholeRun) {
  ScratchDir run, shards;
  SimulateCohort(run);
  const std::vector<std::string> halves = RunShards(run, shards, {"1-2", "3-4"}, "2");
  const std::vector<std::string> overlapping = RunShards(run, shards, {"2-4"}, "2");
  ScratchDir otherSeed;
  const std::vector<std::string> foreign =
      RunShards(run, otherSeed, {"3-4"}, "2", {"--seed", "8", "--stream", "counter"});

  struct Case {
    std::vector<std::string> args;
    int status;
    std::vector<std::string> said;  // each found in the console
  };
  const std::vector<Case> cases = {
      {{"merge", halves[0]}, 1, {"do not cover the map", "loci 123 to 244", "after chromosome 2"}},
      {{"merge", halves[0], foreign[0]}, 1, {foreign[0], "another run", "seed"}},
      {{"merge", halves[0], overlapping[0]}, 1, {overlapping[0], "chromosome 2", "overlap"}},
      {{"merge", halves[0], (shards.path() / "none").string()}, 1, {"none", "no readable partial file"}},
      {{"merge"}, 1, {"needs the folders"}},
      {With(kRun, {"--chromosomes", "5", "--shard-out", "x"}), 1, {"\"5\" is not a chromosome", "1-4"}},
      {With(kRun, {"--chromosomes", "1-2,2", "--shard-out", "x"}), 1, {"chromosome \"2\" is named twice"}},
      {{"--seed", "7", "--chromosomes", "1", "--shard-out", "x"}, 1, {"needs --stream counter", "cannot be cut by chromosome"}},
      {With(kRun, {"--chromosomes", "1"}), 1, {"needs --shard-out"}},
      {With(kRun, {"--shard-out", "x"}), 1, {"--shard-out needs --chromosomes"}},
      {With(kRun, {"--chromosomes", "1", "--shard-out", "x", "--permutations", "10"}), 1, {"--permutations"}},
      {With(kRun, {"--chromosomes", "1", "--shard-out", "x", "--estimate-rate"}), 1, {"--estimate-rate"}},
      {With(kRun, {"--chromosomes", "1", "--shard-out", "x", "--write-local-ancestry"}), 1, {"--write-local-ancestry"}},
      {With(kRun, {"--chromosomes", "1", "--shard-out", "x", "--regression", "t.tsv"}), 1, {"--regression"}},
      {With(kRun, {"--chromosomes", "1", "--shard-out", halves[1]}), 1, {"chromosomes 3-4, another shard's"}},
      {With(kRun, {"--chromosomes", "3,4", "--shard-out", halves[1]}), 0, {"All done."}},  // the same shard again
      {With(kRun, {"--chromosomes", "1-2", "--shard-out", run.path().string()}), 1, {"which no shard writes"}},
  };
  for (const Case& c : cases) {
    const ProgramResult result = RunProgram(run.path(), VELTRO_BINARY, c.args);
    std::string where;
    for (const std::string& word : c.args) where += word + " ";
    EXPECT_EQ(result.status, c.status) << where << "\n" << result.output;
    for (const std::string& text : c.said) EXPECT_NE(result.output.find(text), std::string::npos) << where << "\n" << result.output;
  }
  EXPECT_FALSE(run.Exists("output.log")) << "a refused merge wrote the run log";
  EXPECT_FALSE(run.Exists("x")) << "a refused shard made its folder";
}

// Under an address-space limit (as batch systems set one) the merge's own
// memory check is the one that counts: at every limit from the least it
// lets through, the merge finishes, report included (the thread that
// digests the inputs for the log takes a stack from the same limit); just
// below, it is refused with the reason before anything is written.
TEST(ShardMerge, AMergeItsMemoryCheckLetsThroughFinishes) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "sanitizer builds need more address space than the limit";
#endif
  ScratchDir run, shards;
  SimulateCohort(run);
  const std::vector<std::string> folders = RunShards(run, shards, {"1-2", "3-4"}, "1");
  const auto merge = [&](long long megabytes) {
    std::string command = "exec prlimit --as=" + std::to_string(megabytes * 1000000) + " " +
                          testing_support::ShellQuote(VELTRO_BINARY) + " merge";
    for (const std::string& folder : folders) command += " " + testing_support::ShellQuote(folder);
    return RunProgram(run.path(), "/bin/sh", {"-c", command + " 2>/dev/null </dev/null"});
  };
  const auto letThrough = [&](long long megabytes) {
    return merge(megabytes).output.find("Merging 2 shards") != std::string::npos;
  };
  long long low = 1, high = 1024;  // stopped at low (the program cannot even start), let through at high
  ASSERT_FALSE(letThrough(low));
  ASSERT_TRUE(letThrough(high));
  while (high - low > 1) {
    const long long middle = (low + high) / 2;
    (letThrough(middle) ? high : low) = middle;
  }
  for (long long megabytes = high; megabytes <= high + 16; ++megabytes) {
    const ProgramResult merged = merge(megabytes);
    EXPECT_EQ(merged.status, 0) << megabytes << " MB\n" << merged.output;
  }
  std::filesystem::remove(run.path() / "output_acas");
  const ProgramResult below = merge(low);
  EXPECT_EQ(below.status, 1) << below.output;
  EXPECT_NE(below.output.find("veltro merge: not enough memory to merge the shards ("), std::string::npos)
      << below.output;
  EXPECT_FALSE(run.Exists("output_acas")) << "a refused merge wrote a series";
}

}  // namespace
}  // namespace veltro

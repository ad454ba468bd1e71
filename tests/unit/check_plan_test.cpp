// The plan of `veltro check`: its chromosome groups against every possible
// cut, the scaling of a folder's chromosomes, its figures against the run's
// own memory measure and its time's scaling, and check's options.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "check/check_options.h"
#include "check/run_plan.h"
#include "run/run_arrays.h"

namespace veltro::check {
namespace {

using Words = std::vector<std::string>;

std::vector<Chromosome> Map(const std::vector<int>& loci) {
  std::vector<Chromosome> map;
  int first = 0;
  for (int n : loci) {
    map.push_back({std::to_string(map.size() + 1), LocusSpan{first, n}});
    first += n;
  }
  return map;
}

std::int64_t Loci(const std::vector<Chromosome>& group) {
  std::int64_t loci = 0;
  for (const Chromosome& c : group) loci += c.loci.loci;
  return loci;
}

// The least largest group over every cut of loci into groups consecutive
// non-empty groups, by enumerating the cuts.
std::int64_t BestLargest(const std::vector<int>& loci, int groups, std::size_t from = 0) {
  if (groups == 1) {
    std::int64_t rest = 0;
    for (std::size_t c = from; c < loci.size(); ++c) rest += loci[c];
    return rest;
  }
  std::int64_t best = INT64_MAX, first = 0;
  for (std::size_t end = from + 1; end + static_cast<std::size_t>(groups - 1) <= loci.size(); ++end) {
    first += loci[end - 1];
    best = std::min(best, std::max(first, BestLargest(loci, groups - 1, end)));
  }
  return best;
}

TEST(PlanGroups, CutsWholeChromosomesInOrderWithTheLeastLargestGroup) {
  struct Case {
    std::vector<int> loci;
    int groups;
    std::vector<std::string> expected;  // first-last of each group, by hand
  };
  const Case cases[] = {
      {{5, 5, 5, 5}, 2, {"1-2", "3-4"}},
      {{10, 1, 1, 1, 1}, 2, {"1-1", "2-5"}},
      {{1, 1, 1, 1, 10}, 2, {"1-4", "5-5"}},
      {{3, 3, 3}, 3, {"1-1", "2-2", "3-3"}},
      {{4, 3, 3, 2, 2, 2}, 3, {"1-1", "2-3", "4-6"}},
      // Ties: the last group starts as early as it can, then the one before.
      {{75, 75, 75, 75, 75, 75}, 4, {"1-1", "2-2", "3-4", "5-6"}},
      {{7}, 1, {"1-1"}},
  };
  for (const Case& c : cases) {
    const auto groups = GroupChromosomes(Map(c.loci), c.groups);
    std::vector<std::string> cut;
    for (const auto& group : groups) cut.push_back(group.front().name + "-" + group.back().name);
    EXPECT_EQ(cut, c.expected) << c.loci.size() << " chromosomes into " << c.groups;
  }
  // Against every cut of irregular maps.
  const std::vector<int> maps[] = {{9, 2, 7, 7, 1, 3, 8, 4}, {1, 20, 1, 1, 5, 5, 5}, {286, 269, 223, 214, 204, 192}};
  for (const auto& loci : maps) {
    for (int groups = 1; groups <= static_cast<int>(loci.size()); ++groups) {
      const auto cut = GroupChromosomes(Map(loci), groups);
      ASSERT_EQ(cut.size(), static_cast<std::size_t>(groups));
      std::int64_t largest = 0;
      int next = 1;
      for (const auto& group : cut) {
        ASSERT_FALSE(group.empty());
        EXPECT_EQ(group.front().name, std::to_string(next));
        next += static_cast<int>(group.size());
        largest = std::max(largest, Loci(group));
      }
      EXPECT_EQ(next, static_cast<int>(loci.size()) + 1);
      EXPECT_EQ(largest, BestLargest(loci, groups)) << groups << " groups";
    }
  }
}

TEST(PlanGroups, ScaledChromosomesKeepTheirSharesNamesAndOrder) {
  struct Case {
    std::vector<int> loci;
    std::int64_t total;
    std::vector<int> expected;  // by hand: one each, then the shares, the largest remainders rounded up
  };
  const Case cases[] = {
      {{150, 150, 150}, 100000, {33334, 33333, 33333}},
      {{1, 3}, 8, {3, 5}},      // 1 + 1.5 and 1 + 4.5: the tie goes to the earlier
      {{1, 1000}, 4, {1, 3}},   // at least one locus each
      {{2, 2, 2}, 3, {1, 1, 1}},
  };
  for (const Case& c : cases) {
    const auto scaled = ScaleLoci(Map(c.loci), c.total);
    std::vector<int> loci;
    int first = 0;
    for (std::size_t i = 0; i < scaled.size(); ++i) {
      loci.push_back(scaled[i].loci.loci);
      EXPECT_EQ(scaled[i].name, std::to_string(i + 1));
      EXPECT_EQ(scaled[i].loci.first, first);
      first += scaled[i].loci.loci;
    }
    EXPECT_EQ(loci, c.expected) << c.total;
  }
}

Settings Cohort() {
  Settings s;
  s.NUMINDS = 400;
  s.NUMLOCI = 3000;
  s.LINES = 2;
  s.MAXPOPS = 2;
  s.MCREPS = 9;
  s.EXTREMES = 4;
  s.WHICHTEST = 2;
  s.MAXALLELES = 2;
  s.MARKERNAMES = 1;
  s.MAPDISTANCES = 1;
  s.DATAFILE = "no such file";
  return s;
}

TEST(PlanFigures, MemoryIsTheRunsOwnMeasureAndTimeScalesWithThreads) {
  const Settings s = Cohort();
  const std::vector<Chromosome> map = Map({1000, 1000, 500, 500});
  const KeptAncestry kept;
  PlanRequest request;
  request.shards = 1;
  request.cores = 1;
  const RunPlan one = PlanRun(s, 400, map, request, 7, kept);
  EXPECT_EQ(one.whole.bytes, RunBytes(s, 1, kept));
  // One shard of every chromosome does the whole run's work.
  ASSERT_EQ(one.shards.size(), 1u);
  EXPECT_DOUBLE_EQ(one.shards[0].need.seconds, one.whole.seconds);
  EXPECT_EQ(one.shards[0].need.bytes, ShardBytes(s, 3000, 1, kept));
  EXPECT_GT(one.whole.seconds, 0.0);

  request.cores = 0;  // the run's threads
  request.shards = 2;
  const RunPlan seven = PlanRun(s, 400, map, request, 7, kept);
  EXPECT_EQ(seven.cores, 7);
  EXPECT_EQ(seven.whole.bytes, RunBytes(s, 7, kept));
  EXPECT_DOUBLE_EQ(seven.whole.seconds, one.whole.seconds / (7 * kThreadEfficiency));
  ASSERT_EQ(seven.shards.size(), 2u);
  // 1 | 2-4 and 1-2 | 3-4 both have 2000 loci in the larger: the first has
  // its last group start earlier.
  EXPECT_EQ(seven.shards[0].loci, 1000);
  EXPECT_EQ(seven.shards[1].loci, 2000);
  EXPECT_LT(seven.shards[0].need.seconds, seven.shards[1].need.seconds);
  EXPECT_LT(seven.shards[0].need.bytes, seven.shards[1].need.bytes);

  // A planned cohort is measured at its own size, its data file unread.
  request.individuals = 4000;
  request.loci = 30000;
  const RunPlan large = PlanRun(s, 400, map, request, 7, kept);
  Settings planned = s;
  planned.NUMINDS = 4000;
  planned.NUMLOCI = 30000;
  planned.DATAFILE.clear();
  EXPECT_EQ(large.whole.bytes, RunBytes(planned, 7, kept));
  EXPECT_EQ(large.members, 4000);
  EXPECT_EQ(Loci(large.chromosomes), 30000);
}

// The plan request that words give, or the UsageError's message.
std::string Refusal(const Words& words) {
  try {
    ParseCheckOptions(words);
  } catch (const UsageError& error) {
    return error.what();
  }
  return "";
}

TEST(CheckOptions, PlanOptionsAreTakenOutAndTheRestIsTheRunsCommandLine) {
  unsetenv("VELTRO_THREADS");
  const CheckOptions options = ParseCheckOptions(
      {"--shards", "4", "-R", "5", "--cores=8", "--threads", "2", "--plan-individuals", "230000", "--plan-loci=100000",
       "--plan-table", "plan.tsv", "-i", "--plan"});
  EXPECT_TRUE(options.plan.asked);
  EXPECT_EQ(options.plan.shards, 4);
  EXPECT_EQ(options.plan.cores, 8);
  EXPECT_EQ(options.plan.individuals, 230000);
  EXPECT_EQ(options.plan.loci, 100000);
  EXPECT_EQ(options.plan.table, "plan.tsv");
  EXPECT_EQ(options.analysis.run.threads, 2);
  // "--plan" after -i is the data file's name, as the run reads it.
  EXPECT_EQ(options.analysis.words, (Words{"-R", "5", "-i", "--plan"}));
  EXPECT_FALSE(ParseCheckOptions({"-R", "5"}).plan.asked);
  EXPECT_TRUE(ParseCheckOptions({"--plan"}).plan.asked);

  const std::pair<Words, std::string> refused[] = {
      {{"--shards", "0"}, "option --shards needs a whole number from 1 to 100000, not \"0\""},
      {{"--cores"}, "option --cores needs a whole number, not \"\""},
      {{"--plan-loci", "1e5"}, "option --plan-loci needs a whole number from 1 to 2147483647, not \"1e5\""},
      {{"--plan=yes"}, "option --plan takes no value"},
      {{"--plan-table="}, "option --plan-table needs a file name"},
  };
  for (const auto& [words, message] : refused) EXPECT_EQ(Refusal(words), message) << words[0];
}

}  // namespace
}  // namespace veltro::check

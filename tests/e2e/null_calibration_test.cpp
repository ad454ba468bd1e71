// Family-wise error of the genome-wide tests on many small cohorts simulated
// without a disease locus and analysed with their true estimates.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <future>
#include <string>
#include <vector>

#include "scratch.h"

namespace veltro {
namespace {

using testing_support::Numbers;
using testing_support::ProgramResult;
using testing_support::RunProgram;
using testing_support::ScratchDir;

// Largest absolute value of a series file.
double LargestMagnitude(const ScratchDir& dir, const std::string& name) {
  double largest = 0.0;
  for (double v : Numbers(dir.Read(name))) largest = std::max(largest, std::abs(v));
  return largest;
}

// Simulates cohort `seed` with args, analyses it, and says whether the
// observed genome-wide largest case-control statistic is reached by at most
// one of the null maxima in _extrs2. With 39 null data sets drawn from the
// same model as the data, the observed maximum is equally likely to take any
// of the 40 ranks, so the rule rejects with probability exactly 2/40 = 5%.
bool RejectsTheGenomeWideNull(int seed, const std::vector<std::string>& args) {
  ScratchDir dir;
  std::vector<std::string> all = args;
  all.insert(all.end(), {"--seed", std::to_string(seed), "--extremes", "39", "--out", "."});
  const ProgramResult simulated = RunProgram(dir.path(), VELTRO_SIM_BINARY, all);
  EXPECT_EQ(simulated.status, 0) << "seed " << seed << simulated.output;
  const ProgramResult run = RunProgram(dir.path(), VELTRO_BINARY);
  EXPECT_EQ(run.status, 0) << "seed " << seed << run.output;
  const double observed = LargestMagnitude(dir, "output_test2");
  int reached = 0;
  for (double v : Numbers(dir.Read("output_extrs2"))) reached += std::abs(v) >= observed;
  return reached <= 1;
}

// Rejections over cohorts 1 .. cohorts, eight at a time.
int Rejections(int cohorts, const std::vector<std::string>& args) {
  int rejected = 0;
  for (int first = 1; first <= cohorts; first += 8) {
    std::vector<std::future<bool>> runs;
    for (int seed = first; seed < first + 8 && seed <= cohorts; ++seed) {
      runs.push_back(std::async(std::launch::async, RejectsTheGenomeWideNull, seed, args));
    }
    for (std::future<bool>& run : runs) rejected += run.get();
  }
  return rejected;
}

TEST(NullCalibration, MultiAllelicMarkersKeepTheCaseControlFamilyWiseRate) {
  // Half the markers carry 3 to 6 alleles. With 60 cohorts at an exact 5%
  // the rejections are Binomial(60, 0.05): mean 3, and 10 or more has
  // probability below 0.003. A null simulation that does not draw the data's
  // alleles rejects in about half of such cohorts (30 expected; 9 or fewer
  // has probability below 1e-6).
  const std::vector<std::string> args = {"--cases", "25", "--controls", "25", "--chromosomes", "3",
                                         "--markers", "20", "--multiallelic-share", "0.5",
                                         "--risk-ratio", "1", "--mcreps", "20"};
  const int rejected = Rejections(60, args);
  EXPECT_LE(rejected, 9) << rejected << " of 60 cohorts rejected";
}

}  // namespace
}  // namespace veltro

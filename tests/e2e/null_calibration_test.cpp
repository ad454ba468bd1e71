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

// The estimates a null cohort is analysed with.
enum class Estimates { kTrue, kRateDoubled };

// Simulates cohort `seed` with args into dir and analyses it with
// analysisArgs, after doubling the rate in the results file when asked.
void SimulateAndAnalyse(const ScratchDir& dir, int seed, std::vector<std::string> args, Estimates estimates,
                        const std::vector<std::string>& analysisArgs) {
  args.insert(args.end(), {"--seed", std::to_string(seed), "--out", "."});
  const ProgramResult simulated = RunProgram(dir.path(), VELTRO_SIM_BINARY, args);
  EXPECT_EQ(simulated.status, 0) << "seed " << seed << simulated.output;
  if (estimates == Estimates::kRateDoubled) {
    std::string results = dir.Read("cohort_f");
    const std::string key = "Mean value of r = ";
    const size_t at = results.find(key) + key.size();
    const size_t end = results.find('\n', at);
    results.replace(at, end - at, std::to_string(2 * std::stod(results.substr(at, end - at))));
    dir.Write("cohort_f", results);
  }
  const ProgramResult run = RunProgram(dir.path(), VELTRO_BINARY, analysisArgs);
  EXPECT_EQ(run.status, 0) << "seed " << seed << run.output;
}

// Whether the observed genome-wide largest case-control statistic is reached
// by at most one of the null maxima in _extrs2. With 39 null data sets drawn
// from the same model as the data, the observed maximum is equally likely to
// take any of the 40 ranks, so the rule rejects with probability exactly
// 2/40 = 5%.
bool BootstrapRejects(int seed, const std::vector<std::string>& args) {
  ScratchDir dir;
  std::vector<std::string> all = args;
  all.insert(all.end(), {"--extremes", "39"});
  SimulateAndAnalyse(dir, seed, all, Estimates::kTrue, {});
  const double observed = LargestMagnitude(dir, "output_test2");
  int reached = 0;
  for (double v : Numbers(dir.Read("output_extrs2"))) reached += std::abs(v) >= observed;
  return reached <= 1;
}

// Whether some locus has a genome-wide permutation p-value of at most 0.05.
// With 39 labellings p = (1 + k) / 40, k the labellings whose maximum reaches
// the locus: as above, exactly 5% when the labels are exchangeable.
bool PermutationRejects(int seed, const std::vector<std::string>& args, Estimates estimates) {
  ScratchDir dir;
  SimulateAndAnalyse(dir, seed, args, estimates, {"--permutations", "39"});
  const std::vector<double> p = Numbers(dir.Read("output_perm_gw"));
  return !p.empty() && *std::min_element(p.begin(), p.end()) <= 0.05;
}

// Rejections over cohorts 1 .. cohorts, eight at a time.
template <class Rejects>
int Rejections(int cohorts, Rejects rejects) {
  int rejected = 0;
  for (int first = 1; first <= cohorts; first += 8) {
    std::vector<std::future<bool>> runs;
    for (int seed = first; seed < first + 8 && seed <= cohorts; ++seed) {
      runs.push_back(std::async(std::launch::async, rejects, seed));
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
  const int rejected = Rejections(60, [&](int seed) { return BootstrapRejects(seed, args); });
  EXPECT_LE(rejected, 9) << rejected << " of 60 cohorts rejected";
}

TEST(NullCalibration, PermutationTestHoldsWithNoisyEstimatesAndTheRateDoubled) {
  // Frequencies and proportions off by sd 0.05 and the rate twice the truth:
  // both groups are analysed with the same wrong estimates, so the labels
  // stay exchangeable and the rate is exactly 5% again. Bounds as above: 10
  // or more of 60 has probability below 0.003.
  const std::vector<std::string> args = {
      "--cases",   "25", "--controls",         "25",   "--chromosomes", "3",
      "--markers", "20", "--estimation-noise", "0.05", "--risk-ratio",  "1",
      "--mcreps",  "10", "--extremes",         "0"};
  const int rejected =
      Rejections(60, [&](int seed) { return PermutationRejects(seed, args, Estimates::kRateDoubled); });
  EXPECT_LE(rejected, 9) << rejected << " of 60 cohorts rejected";
}

}  // namespace
}  // namespace veltro

// What the family-wise error of each statistic of `veltro multiway` was
// measured to be, and so which ones the summary headlines. Measured by
// sim/studies/multiway_fwer.py over simulated three-way null cohorts
// (proportions 0.6/0.3/0.1, r 8, 300 cases, 300 controls) whose proportions
// and frequencies carry estimate errors of realistic size (sd 0.02), as
// every real run's estimates do; each statistic's rejections counted by the
// summary's rule at 5 %, joint over the populations. The figures, and those
// with exact estimates, are in docs/statistics.md.
#pragma once

#include <cmath>

namespace veltro::multiway {

enum class CalibratedStatistic { kCasesOnly, kCaseControl, kPermutation };

struct StatisticCalibration {
  CalibratedStatistic statistic;
  const char* name;      // as the summary names it
  double error;          // measured family-wise error at 5 %
  double standardError;  // its binomial standard error
  const char* reason;    // why it is not headlined, when it is not (lines after the first indented 16)
  const char* absent;    // what brings it into a run that lacks it (likewise)
};

inline constexpr StatisticCalibration kCalibration[] = {
    {CalibratedStatistic::kCasesOnly, "cases-only", 0.180, 0.027,
     "estimate errors shift the cases' mean\n"
     "                ancestry at many loci together, which a bootstrap drawn from the same estimates\n"
     "                cannot see",
     ""},
    {CalibratedStatistic::kCaseControl, "case-control", 0.075, 0.019,
     "most of that shift cancels between\n"
     "                cases and controls, not all of it",
     "it needs controls (WHICHTEST 2)"},
    {CalibratedStatistic::kPermutation, "permutation", 0.040, 0.014, "",
     "it needs controls (WHICHTEST 2) and\n"
     "                --permutations N (1000 or more)"},
};

// The level is 5 %; a statistic is headlined when its error is within 2 % of it.
inline bool IsHeadlined(const StatisticCalibration& c) { return std::fabs(c.error - 0.05) <= 0.02; }

}  // namespace veltro::multiway

// The rate r (ancestry switches per Morgan, the generations since admixture)
// estimated from the data by maximum likelihood under the ancestry HMM.
#pragma once

#include <string>
#include <vector>

#include "base/arrays.h"
#include "base/output_file.h"
#include "config/params.h"
#include "model/hmm.h"

namespace veltro {

// The range EstimateRate searches, in generations, and the relative width
// of the interval at which its search stops.
constexpr double kLowestRate = 1.0;
constexpr double kHighestRate = 100.0;
constexpr double kRateResolution = 1.001;

struct RatePoint {
  double rate;
  double logLikelihood;
};

struct RateEstimate {
  double rate = 0.0;               // the point of largest likelihood evaluated
  std::vector<RatePoint> profile;  // every point evaluated, by increasing rate
};

// The individuals the rate is estimated from, in file order: the cases, and
// the controls when WHICHTEST is 2, except those the HMM leaves alone
// (USEPOPINFO set and a nonzero popflag).
std::vector<int> RateMembers(const Settings& settings, const InputData& data);

// Sum over members, in order, of LogLikelihood of their observed genotypes
// (expanded into the worker's Copies) with every R set to rate; members run
// on as many threads as there are buffers in workers.
double CohortLogLikelihood(const Settings& settings, double rate, const std::vector<int>& members,
                           const InputData& data, const Estimates& estimates,
                           const GenotypeTable& Genotypes, std::vector<HmmWork>& workers);

// Evaluates 25 rates spaced evenly in log from 1 to 100, then narrows the
// pair of intervals around the best of them by golden-section search in
// log r until its ends are within 0.1% of each other. A point whose
// likelihood is not a number never wins; when none is a number the rate is 1.
RateEstimate EstimateRate(const Settings& settings, const std::vector<int>& members, const InputData& data,
                          const Estimates& estimates, const GenotypeTable& Genotypes,
                          std::vector<HmmWork>& workers);

// Reasons to doubt an estimate. The estimate lies at an end of the range
// when it is within the search's resolution of it: the likelihood may rise
// further outside. A rate above 30 generations is more than admixed
// populations usually show; markers in linkage disequilibrium, or estimates
// from another sample, push it up. The profile is flat when its best and
// worst points differ by less than 2 log-likelihood units: a 95% likelihood
// interval (the rates within 1.92 units of the best) then spans the whole
// range. Points whose likelihood is not a number are left out; a profile
// with none left, or whose best is minus infinity, is flat.
constexpr double kTypicalRateCeiling = 30.0;
constexpr double kFlatProfileSpan = 2.0;

struct RateDoubts {
  bool atLowestRate = false;
  bool atHighestRate = false;
  bool aboveTypical = false;  // above kTypicalRateCeiling
  bool flat = false;          // span below kFlatProfileSpan
  double span = 0.0;          // best minus worst log-likelihood; not finite when nothing is compared
};

RateDoubts DoubtsAbout(const RateEstimate& estimate);

// Writes the profile as a table: a header "rate<TAB>log_likelihood", then
// one row per point, six decimals. Reports a failure and ends the run.
void SaveRateProfile(const std::string& name, const RateEstimate& estimate, OutputRegistry& outputs);

}  // namespace veltro

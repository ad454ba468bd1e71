/*
 * Finds the one rate that maximises the summed log likelihood of the chosen individuals, and
 * judges how well the data determine it. EstimateRate tries a grid evenly spaced in log rate, then
 * narrows the interval around its best point. Each trial goes through Profile::At to
 * CohortLogLikelihood, which rebuilds the retention table and runs one forward pass per member.
 * The profile keeps every trial, so the final choice, the doubts and the saved table rest on the
 * same points.
 */
#include "model/rate.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <exception>

#include "base/ordered_run.h"
#include "model/retention.h"

namespace veltro {

namespace {

constexpr int kGridPoints = 25;

struct LikelihoodSlot {
  int member = 0;
  double value = 0.0;
};

// Evaluates the likelihood at rate and records the point.
class Profile {
 public:
  Profile(const Settings& s, const std::vector<int>& members, const InputData& data,
          const Estimates& estimates, const GenotypeTable& Genotypes, std::vector<HmmWork>& workers)
      : s_(s),
        members_(members),
        data_(data),
        estimates_(estimates),
        genotypes_(Genotypes),
        workers_(workers) {}

  // The forward pass does not stop at a zero likelihood: its scale factor becomes infinite and
  // later values NaN. The point is stored with that NaN, but the search gets minus infinity, so
  // its comparisons stay ordered.
  double At(double rate) {
    const double value = CohortLogLikelihood(s_, rate, members_, data_, estimates_, genotypes_, workers_);
    points_.push_back({rate, value});
    return std::isnan(value) ? -HUGE_VAL : value;
  }

  // Picks the best of all points tried, not the last bracket, so a profile with several peaks
  // cannot give less than the best grid point. NaN fails the comparison, ties go to the lower
  // rate, and kLowestRate stands if no point is above minus infinity.
  RateEstimate Finish() {
    RateEstimate estimate;
    std::sort(points_.begin(), points_.end(),
              [](const RatePoint& a, const RatePoint& b) { return a.rate < b.rate; });
    estimate.rate = kLowestRate;
    double best = -HUGE_VAL;
    for (const RatePoint& point : points_) {
      if (point.logLikelihood > best) {
        best = point.logLikelihood;
        estimate.rate = point.rate;
      }
    }
    estimate.profile = points_;
    return estimate;
  }

 private:
  const Settings& s_;
  const std::vector<int>& members_;
  const InputData& data_;
  const Estimates& estimates_;
  const GenotypeTable& genotypes_;
  std::vector<HmmWork>& workers_;
  std::vector<RatePoint> points_;
};

}  // namespace

std::vector<int> RateMembers(const Settings& s, const InputData& data) {
  std::vector<int> members;
  for (int n = 0; n < s.NUMINDS; ++n) {
    const IndividualInfo& individual = data.Individuals[static_cast<std::size_t>(n)];
    // Individuals with a given population are left out under the same condition that makes MyHMM
    // skip its passes.
    const bool analysed = individual.phenotype == 1 || (individual.phenotype == 0 && s.WHICHTEST == 2);
    if (analysed && !(s.USEPOPINFO != 0 && individual.popflag != 0)) members.push_back(n);
  }
  return members;
}

double CohortLogLikelihood(const Settings& s, double rate, const std::vector<int>& members,
                           const InputData& data, const Estimates& estimates,
                           const GenotypeTable& Genotypes, std::vector<HmmWork>& workers) {
  // Works on a copy, leaving the caller's estimates unchanged. R and Retention must change
  // together: the phased kernel reads only Retention.
  Estimates atRate = estimates;
  std::fill(atRate.R.begin(), atRate.R.end(), rate);
  atRate.Retention = RetentionTable(rate, data.MapDistances);
  std::vector<LikelihoodSlot> slots(4 * workers.size());
  double sum = 0.0;
  RunInOrder(
      static_cast<int>(workers.size()), static_cast<std::int64_t>(members.size()), slots,
      [&](std::int64_t i, LikelihoodSlot& slot) { slot.member = members[static_cast<std::size_t>(i)]; },
      [&](std::int64_t, LikelihoodSlot& slot, int worker) {
        // A worker writes only its own HmmWork and the slot it was handed; the shared sum is left
        // to the last callback.
        HmmWork& work = workers[static_cast<std::size_t>(worker)];
        slot.value =
            LogLikelihood(s, slot.member, data, atRate, ExpandCopies(s, Genotypes, slot.member, work.Copies), work);
      },
      [&](std::int64_t, LikelihoodSlot& slot, const std::exception_ptr& failure) {
        if (failure) std::rethrow_exception(failure);
        sum += slot.value;
      });
  return sum;
}

RateEstimate EstimateRate(const Settings& s, const std::vector<int>& members, const InputData& data,
                          const Estimates& estimates, const GenotypeTable& Genotypes,
                          std::vector<HmmWork>& workers) {
  Profile profile(s, members, data, estimates, Genotypes, workers);
  const double lowest = std::log(kLowestRate);
  // 25 points span 24 steps, so i = 24 lands on log(kHighestRate).
  const double step = (std::log(kHighestRate) - lowest) / (kGridPoints - 1);
  int best = 0;
  double bestValue = -HUGE_VAL;
  for (int i = 0; i < kGridPoints; ++i) {
    const double value = profile.At(std::exp(lowest + step * i));
    if (value > bestValue) {
      bestValue = value;
      best = i;
    }
  }
  // Golden-section search in log r over the grid points beside the best.
  const double golden = (std::sqrt(5.0) - 1.0) / 2.0;
  // The clamps keep the bracket inside the grid: best = 0 gives steps 0 to 1, best = 12 gives 11
  // to 13.
  double a = lowest + step * std::max(best - 1, 0);
  double b = lowest + step * std::min(best + 1, kGridPoints - 1);
  double c = b - golden * (b - a);
  double d = a + golden * (b - a);
  double fc = profile.At(std::exp(c));
  double fd = profile.At(std::exp(d));
  // The width is the log of the ratio of the end rates, so the loop stops once they lie within a
  // factor kRateResolution, which must exceed 1.
  while (b - a > std::log(kRateResolution)) {
    // Each round costs one new likelihood, as one inner point is reused. On [0, 1] they are 0.382
    // and 0.618; keeping [0, 0.618] puts the new d at 0.382, the old c.
    if (fc >= fd) {
      b = d;
      d = c;
      fd = fc;
      c = b - golden * (b - a);
      fc = profile.At(std::exp(c));
    } else {
      a = c;
      c = d;
      fc = fd;
      d = a + golden * (b - a);
      fd = profile.At(std::exp(d));
    }
  }
  return profile.Finish();
}

RateDoubts DoubtsAbout(const RateEstimate& estimate) {
  RateDoubts doubts;
  // The margin of one resolution factor is needed because the search may stop just short of the
  // limit.
  doubts.atLowestRate = estimate.rate <= kLowestRate * kRateResolution;
  doubts.atHighestRate = estimate.rate >= kHighestRate / kRateResolution;
  doubts.aboveTypical = estimate.rate > kTypicalRateCeiling;
  double best = -HUGE_VAL, worst = HUGE_VAL;
  for (const RatePoint& point : estimate.profile) {
    if (std::isnan(point.logLikelihood)) continue;
    best = std::max(best, point.logLikelihood);
    worst = std::min(worst, point.logLikelihood);
  }
  doubts.span = best - worst;
  // Negated so that a NaN span, from points all at minus infinity, also counts as flat; so does a
  // profile with no usable point, whose span is minus infinity.
  doubts.flat = !(doubts.span >= kFlatProfileSpan);
  return doubts;
}

void SaveRateProfile(const std::string& name, const RateEstimate& estimate, OutputRegistry& outputs) {
  std::string text = "rate\tlog_likelihood\n";
  for (const RatePoint& point : estimate.profile) {
    char row[800];  // two doubles in fixed notation, up to 309 digits each before the point
    std::snprintf(row, sizeof row, "%.6f\t%.6f\n", point.rate, point.logLikelihood);
    text += row;
  }
  SaveWholeFile(name, text, outputs);
}

}  // namespace veltro

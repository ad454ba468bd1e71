#include "resampling/permutation.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <exception>
#include <limits>
#include <utility>

#include "base/ordered_run.h"
#include "model/group_spread.h"
#include "resampling/ran.h"
#include "resampling/shuffle.h"
#include "resampling/statistics.h"

namespace veltro {

namespace {

constexpr double kNotANumber = std::numeric_limits<double>::quiet_NaN();
constexpr std::size_t kMembersPerStratum = 40;
constexpr std::size_t kMostStrata = 10;

// Individuals with another phenotype belong to neither group: they get no row and enter no
// shuffle.
bool IsMember(const IndividualInfo& individual) {
  return individual.phenotype == 1 || individual.phenotype == 0;
}

// Fisher-Yates shuffle of the labels at each stratum's members, from the
// last position down, stratum after stratum.
void ShuffleWithin(MersenneTwister32& engine, const std::vector<std::vector<std::size_t>>& strata,
                   std::vector<char>& labels) {
  for (const std::vector<std::size_t>& stratum : strata) {
    for (std::size_t i = stratum.size(); i > 1; --i) {
      const std::size_t j = UniformBelow(engine, static_cast<std::uint32_t>(i));
      std::swap(labels[stratum[i - 1]], labels[stratum[j]]);
    }
  }
}

struct PermutationSlot {
  std::vector<char> labels;
  std::vector<std::vector<double>> z;  // per population, per locus
};

// What every labelling reads: each population's members' ancestry and
// centres, and the strata the labels are shuffled within.
struct PermutationPlan {
  std::vector<const MemberAncestry*> populations;
  std::vector<std::vector<double>> centres;  // per population, per member
  std::vector<std::vector<std::size_t>> strata;
};

// Runs `visit(z)` for each of the permutations in order, the statistics of
// every population computed on `threads` threads.
template <class Visit>
void ForEachPermutation(const PermutationPlan& plan, int permutations, std::uint32_t seed, int threads,
                        Visit&& visit) {
  MersenneTwister32 engine(seed);
  std::vector<PermutationSlot> slots(static_cast<std::size_t>(4 * std::max(threads, 1)));
  RunInOrder(
      threads, permutations, slots,
      [&](std::int64_t, PermutationSlot& slot) {
        slot.labels = plan.populations.front()->isCase;
        ShuffleWithin(engine, plan.strata, slot.labels);
      },
      [&](std::int64_t, PermutationSlot& slot, int) {
        slot.z.resize(plan.populations.size());
        for (std::size_t k = 0; k < plan.populations.size(); ++k) {
          LabellingZ(*plan.populations[k], plan.centres[k], slot.labels, slot.z[k]);
        }
      },
      [&](std::int64_t, PermutationSlot& slot, const std::exception_ptr& failure) {
        if (failure) std::rethrow_exception(failure);
        visit(slot.z);
      });
}

double SquaredDeviations(const std::vector<double>& values) {
  double sum = 0.0, squares = 0.0;
  for (double value : values) sum += value;
  const double mean = sum / static_cast<double>(values.size());
  for (double value : values) squares += (value - mean) * (value - mean);
  return squares;
}

// The strata follow the population whose genome means vary most between
// members (the first of equals): the main axis of the cohort's admixture,
// so that one labelling serves every population and their maxima can be
// taken together. With one population, its own genome means.
PermutationPlan PlanPermutations(const std::vector<const MemberAncestry*>& populations) {
  PermutationPlan plan{populations, {}, {}};
  const std::size_t members = populations.front()->isCase.size();
  std::size_t widest = 0;
  for (const MemberAncestry* ancestry : populations) {
    std::vector<double> centre;
    for (std::size_t m = 0; m < members; ++m) {
      centre.push_back(MemberCentre(ancestry->values.data() + m * static_cast<std::size_t>(ancestry->loci),
                                    ancestry->loci));
    }
    plan.centres.push_back(std::move(centre));
    const std::size_t k = plan.centres.size() - 1;
    if (SquaredDeviations(plan.centres[k]) > SquaredDeviations(plan.centres[widest])) widest = k;
  }
  const std::size_t strata = std::clamp<std::size_t>(members / kMembersPerStratum, 1, kMostStrata);
  plan.strata = AncestryStrata(plan.centres[widest], static_cast<int>(strata));
  return plan;
}

// Each locus's mean and spread over a set of labellings, Welford's running
// sums, so that labellings that all agree leave a spread of 0.
struct LocusMoments {
  std::vector<double> mean, squares;
  double seen = 0.0;

  void Include(const std::vector<double>& z) {
    mean.resize(z.size(), 0.0);
    squares.resize(z.size(), 0.0);
    seen += 1.0;
    for (std::size_t l = 0; l < z.size(); ++l) {
      const double step = z[l] - mean[l];
      mean[l] += step / seen;
      squares[l] += step * (z[l] - mean[l]);
    }
  }
};

}  // namespace

MemberAncestry KeepMemberAncestry(const Settings& s, const InputData& data, const std::vector<float>& caseAncestry,
                                  const std::vector<float>& controlAncestry) {
  MemberAncestry kept;
  kept.loci = s.NUMLOCI;
  kept.values.reserve(caseAncestry.size() + controlAncestry.size());
  const std::size_t loci = static_cast<std::size_t>(s.NUMLOCI);
  // Each group has its own read position. With 3 loci and phenotypes 1, 0, 5, 1 the rows come from
  // case values 0-2, control values 0-2, nothing, then case values 3-5. The inputs must hold a row
  // for every member, since the copy checks no length.
  std::size_t nextCase = 0, nextControl = 0;
  for (const IndividualInfo& individual : data.Individuals) {
    if (!IsMember(individual)) continue;
    const bool isCase = individual.phenotype == 1;
    kept.isCase.push_back(isCase ? 1 : 0);
    const std::vector<float>& group = isCase ? caseAncestry : controlAncestry;
    std::size_t& next = isCase ? nextCase : nextControl;
    kept.values.insert(kept.values.end(), group.begin() + static_cast<std::ptrdiff_t>(next),
                       group.begin() + static_cast<std::ptrdiff_t>(next + loci));
    next += loci;
  }
  return kept;
}

std::vector<std::vector<std::size_t>> AncestryStrata(const std::vector<double>& centre, int count) {
  std::vector<std::size_t> order(centre.size());
  for (std::size_t m = 0; m < order.size(); ++m) order[m] = m;
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return centre[a] < centre[b]; });
  const std::size_t strata = static_cast<std::size_t>(count);
  std::vector<std::vector<std::size_t>> grouped(strata);
  for (std::size_t i = 0; i < order.size(); ++i) grouped[i * strata / order.size()].push_back(order[i]);
  return grouped;
}

void LabellingZ(const MemberAncestry& ancestry, const std::vector<double>& centre, const std::vector<char>& isCase,
                std::vector<double>& z) {
  const std::size_t loci = static_cast<std::size_t>(ancestry.loci);
  GroupSpread cases, controls;
  for (std::size_t m = 0; m < isCase.size(); ++m) {
    AddMember(ancestry.values.data() + m * loci, centre[m], ancestry.loci, isCase[m] != 0 ? cases : controls);
  }
  SpreadTest(cases, controls, ancestry.loci, z);
}

PermutationResult PermuteCaseControl(const MemberAncestry& ancestry, int permutations, std::uint32_t seed,
                                     int threads) {
  return std::move(PermuteCaseControlJointly({&ancestry}, permutations, seed, threads).front());
}

std::vector<PermutationResult> PermuteCaseControlJointly(const std::vector<const MemberAncestry*>& populations,
                                                         int permutations, std::uint32_t seed, int threads) {
  const std::size_t K = populations.size();
  const double count = permutations;
  const PermutationPlan plan = PlanPermutations(populations);

  // First pass: each locus's mean and spread over the observed labelling
  // and the B others (a function of the whole set, so that the observed one
  // is ranked among its equals and the test stays exact for small B). The
  // strata need not leave the mean at 0, and they keep the labels of
  // members in strata of one group, which narrows the spread.
  std::vector<LocusMoments> moments(K);
  std::vector<std::vector<double>> observed(K);
  for (std::size_t k = 0; k < K; ++k) {
    LabellingZ(*populations[k], plan.centres[k], populations[k]->isCase, observed[k]);
    moments[k].Include(observed[k]);
  }
  ForEachPermutation(plan, permutations, seed, threads, [&](const std::vector<std::vector<double>>& z) {
    for (std::size_t k = 0; k < K; ++k) moments[k].Include(z[k]);
  });
  std::vector<std::vector<double>> spread(K);
  std::vector<PermutationResult> results(K);
  for (std::size_t k = 0; k < K; ++k) {
    for (std::size_t l = 0; l < observed[k].size(); ++l) {
      spread[k].push_back(std::sqrt(moments[k].squares[l] / moments[k].seen));
      const double z = (observed[k][l] - moments[k].mean[l]) / spread[k][l];
      results[k].z.push_back(std::isfinite(z) ? z : kNotANumber);
    }
  }

  // Second pass, the same shuffles again: each locus's exceedances and each
  // labelling's largest standardised departure over every locus of every
  // population.
  std::vector<std::vector<int>> exceeding(K);
  for (std::size_t k = 0; k < K; ++k) exceeding[k].assign(observed[k].size(), 0);
  std::vector<double> maxima;
  ForEachPermutation(plan, permutations, seed, threads, [&](const std::vector<std::vector<double>>& z) {
    double largest = 0.0;
    for (std::size_t k = 0; k < K; ++k) {
      for (std::size_t l = 0; l < z[k].size(); ++l) {
        const double departure = std::abs(z[k][l] - moments[k].mean[l]) / spread[k][l];
        if (!std::isfinite(departure) || std::isnan(results[k].z[l])) continue;
        exceeding[k][l] += departure >= std::abs(results[k].z[l]);
        largest = std::max(largest, departure);
      }
    }
    maxima.push_back(largest);
  });
  std::sort(maxima.begin(), maxima.end());
  for (std::size_t k = 0; k < K; ++k) {
    PermutationResult& result = results[k];
    result.labellingMaxima = maxima;
    for (std::size_t l = 0; l < result.z.size(); ++l) {
      const double z = result.z[l];
      if (std::isnan(z)) {
        result.locusP.push_back(kNotANumber);
        result.genomeP.push_back(kNotANumber);
        continue;
      }
      result.locusP.push_back((1.0 + exceeding[k][l]) / (count + 1.0));
      const auto reached = maxima.end() - std::lower_bound(maxima.begin(), maxima.end(), std::abs(z));
      result.genomeP.push_back((1.0 + static_cast<double>(reached)) / (count + 1.0));
    }
  }
  return results;
}

}  // namespace veltro

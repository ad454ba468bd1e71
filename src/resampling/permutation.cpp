#include "resampling/permutation.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <exception>
#include <limits>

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
  std::vector<double> z;
};

// What every labelling reads: the members' ancestry, centres and strata.
struct PermutationPlan {
  const MemberAncestry& ancestry;
  std::vector<double> centre;
  std::vector<std::vector<std::size_t>> strata;
};

// Runs `visit(z)` for each of the permutations in order, the statistics
// computed on `threads` threads.
template <class Visit>
void ForEachPermutation(const PermutationPlan& plan, int permutations, std::uint32_t seed, int threads,
                        Visit&& visit) {
  MersenneTwister32 engine(seed);
  std::vector<PermutationSlot> slots(static_cast<std::size_t>(4 * std::max(threads, 1)));
  RunInOrder(
      threads, permutations, slots,
      [&](std::int64_t, PermutationSlot& slot) {
        slot.labels = plan.ancestry.isCase;
        ShuffleWithin(engine, plan.strata, slot.labels);
      },
      [&](std::int64_t, PermutationSlot& slot, int) { LabellingZ(plan.ancestry, plan.centre, slot.labels, slot.z); },
      [&](std::int64_t, PermutationSlot& slot, const std::exception_ptr& failure) {
        if (failure) std::rethrow_exception(failure);
        visit(slot.z);
      });
}

PermutationPlan PlanPermutations(const MemberAncestry& ancestry) {
  PermutationPlan plan{ancestry, {}, {}};
  const std::size_t members = ancestry.isCase.size();
  for (std::size_t m = 0; m < members; ++m) {
    plan.centre.push_back(MemberCentre(ancestry.values.data() + m * static_cast<std::size_t>(ancestry.loci),
                                       ancestry.loci));
  }
  const std::size_t strata = std::clamp<std::size_t>(members / kMembersPerStratum, 1, kMostStrata);
  plan.strata = AncestryStrata(plan.centre, static_cast<int>(strata));
  return plan;
}

}  // namespace

MemberAncestry KeepMemberAncestry(const Settings& s, const InputData& data, const std::vector<float>& caseAncestry,
                                  const std::vector<float>& controlAncestry) {
  MemberAncestry kept;
  kept.loci = s.NUMLOCI;
  kept.values.reserve(caseAncestry.size() + controlAncestry.size());
  const std::size_t loci = static_cast<std::size_t>(s.NUMLOCI);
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
  const std::size_t loci = static_cast<std::size_t>(ancestry.loci);
  const double count = permutations;
  const PermutationPlan plan = PlanPermutations(ancestry);
  std::vector<double> observed;
  LabellingZ(ancestry, plan.centre, ancestry.isCase, observed);

  // First pass: each locus's mean and spread over the observed labelling
  // and the B others (a function of the whole set, so that the observed one
  // is ranked among its equals and the test stays exact for small B). The
  // strata need not leave the mean at 0, and they keep the labels of
  // members in strata of one group, which narrows the spread. Welford's
  // running sums, so that labellings that all agree leave a spread of 0.
  std::vector<double> mean(loci, 0.0), squares(loci, 0.0);
  double seen = 0.0;
  auto include = [&](const std::vector<double>& z) {
    seen += 1.0;
    for (std::size_t l = 0; l < loci; ++l) {
      const double step = z[l] - mean[l];
      mean[l] += step / seen;
      squares[l] += step * (z[l] - mean[l]);
    }
  };
  include(observed);
  ForEachPermutation(plan, permutations, seed, threads, include);
  std::vector<double> spread(loci);
  PermutationResult result;
  for (std::size_t l = 0; l < loci; ++l) {
    spread[l] = std::sqrt(squares[l] / seen);
    const double z = (observed[l] - mean[l]) / spread[l];
    result.z.push_back(std::isfinite(z) ? z : kNotANumber);
  }

  // Second pass, the same shuffles again: each locus's exceedances and the
  // genome-wide largest standardised departure of each labelling.
  std::vector<int> exceeding(loci, 0);
  std::vector<double> maxima;
  ForEachPermutation(plan, permutations, seed, threads, [&](const std::vector<double>& z) {
    double largest = 0.0;
    for (std::size_t l = 0; l < loci; ++l) {
      const double departure = std::abs(z[l] - mean[l]) / spread[l];
      if (!std::isfinite(departure) || std::isnan(result.z[l])) continue;
      exceeding[l] += departure >= std::abs(result.z[l]);
      largest = std::max(largest, departure);
    }
    maxima.push_back(largest);
  });
  std::sort(maxima.begin(), maxima.end());
  for (std::size_t l = 0; l < loci; ++l) {
    const double z = result.z[l];
    if (std::isnan(z)) {
      result.locusP.push_back(kNotANumber);
      result.genomeP.push_back(kNotANumber);
      continue;
    }
    result.locusP.push_back((1.0 + exceeding[l]) / (count + 1.0));
    const auto reached = maxima.end() - std::lower_bound(maxima.begin(), maxima.end(), std::abs(z));
    result.genomeP.push_back((1.0 + static_cast<double>(reached)) / (count + 1.0));
  }
  return result;
}

}  // namespace veltro

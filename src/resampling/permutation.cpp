#include "resampling/permutation.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <exception>
#include <limits>

#include "base/ordered_run.h"
#include "resampling/ran.h"
#include "resampling/shuffle.h"

namespace veltro {

namespace {

constexpr double kNotANumber = std::numeric_limits<double>::quiet_NaN();

bool IsMember(const IndividualInfo& individual) {
  return individual.phenotype == 1 || individual.phenotype == 0;
}

struct PermutationSlot {
  std::vector<char> labels;
  std::vector<double> difference;
};

// Runs `visit(difference)` for each of the permutations in order, the
// differences computed on `threads` threads.
template <class Visit>
void ForEachPermutation(const MemberAncestry& ancestry, int permutations, std::uint32_t seed, int threads,
                        Visit&& visit) {
  MersenneTwister32 engine(seed);
  std::vector<PermutationSlot> slots(static_cast<std::size_t>(4 * std::max(threads, 1)));
  RunInOrder(
      threads, permutations, slots,
      [&](std::int64_t, PermutationSlot& slot) {
        slot.labels = ancestry.isCase;
        Shuffle(engine, slot.labels);
      },
      [&](std::int64_t, PermutationSlot& slot, int) {
        CaseControlDifference(ancestry, slot.labels, slot.difference);
      },
      [&](std::int64_t, PermutationSlot& slot, const std::exception_ptr& failure) {
        if (failure) std::rethrow_exception(failure);
        visit(slot.difference);
      });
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

void CaseControlDifference(const MemberAncestry& ancestry, const std::vector<char>& isCase,
                           std::vector<double>& difference) {
  const std::size_t loci = static_cast<std::size_t>(ancestry.loci);
  std::vector<double> caseSum(loci, 0.0), controlSum(loci, 0.0);
  double cases = 0.0, controls = 0.0;
  for (std::size_t m = 0; m < isCase.size(); ++m) {
    const float* row = ancestry.values.data() + m * loci;
    std::vector<double>& sum = isCase[m] != 0 ? caseSum : controlSum;
    (isCase[m] != 0 ? cases : controls) += 1.0;
    for (std::size_t l = 0; l < loci; ++l) sum[l] += row[l];
  }
  difference.resize(loci);
  double mean = 0.0;
  for (std::size_t l = 0; l < loci; ++l) {
    difference[l] = caseSum[l] / cases - controlSum[l] / controls;
    mean += difference[l];
  }
  mean /= static_cast<double>(loci);
  for (double& d : difference) d -= mean;
}

PermutationResult PermuteCaseControl(const MemberAncestry& ancestry, int permutations, std::uint32_t seed,
                                     int threads) {
  const std::size_t loci = static_cast<std::size_t>(ancestry.loci);
  std::vector<double> observed;
  CaseControlDifference(ancestry, ancestry.isCase, observed);

  // First pass: the spread of each locus and its own exceedances.
  std::vector<double> squares(loci, 0.0);
  std::vector<int> exceeding(loci, 0);
  ForEachPermutation(ancestry, permutations, seed, threads, [&](const std::vector<double>& t) {
    for (std::size_t l = 0; l < loci; ++l) {
      squares[l] += t[l] * t[l];
      exceeding[l] += std::abs(t[l]) >= std::abs(observed[l]);
    }
  });
  const double count = permutations;
  PermutationResult result;
  std::vector<double> spread(loci);
  for (std::size_t l = 0; l < loci; ++l) {
    spread[l] = std::sqrt(squares[l] / count);
    const bool defined = spread[l] > 0.0 && std::isfinite(observed[l]);
    result.z.push_back(defined ? observed[l] / spread[l] : kNotANumber);
    result.locusP.push_back(std::isfinite(observed[l]) ? (1.0 + exceeding[l]) / (count + 1.0) : kNotANumber);
  }

  // Second pass, the same shuffles again: the genome-wide largest |z|.
  std::vector<double> maxima;
  ForEachPermutation(ancestry, permutations, seed, threads, [&](const std::vector<double>& t) {
    double largest = 0.0;
    for (std::size_t l = 0; l < loci; ++l) {
      if (spread[l] > 0.0) largest = std::max(largest, std::abs(t[l]) / spread[l]);
    }
    maxima.push_back(largest);
  });
  std::sort(maxima.begin(), maxima.end());
  for (double z : result.z) {
    if (std::isnan(z)) {
      result.genomeP.push_back(kNotANumber);
      continue;
    }
    const auto reached = maxima.end() - std::lower_bound(maxima.begin(), maxima.end(), std::abs(z));
    result.genomeP.push_back((1.0 + static_cast<double>(reached)) / (count + 1.0));
  }
  return result;
}

}  // namespace veltro

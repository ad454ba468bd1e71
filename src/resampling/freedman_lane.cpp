/*
 * Permutes the residuals of a covariate-only fit and finds, for each permutation, the largest
 * absolute statistic over all loci. The permutations are drawn once, before any thread starts, and
 * then only read. Blocks of loci run in parallel, each keeping maxima in its own slot, and the
 * commits merge these into the result.
 */
#include "resampling/freedman_lane.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <exception>
#include <numeric>

#include "base/ordered_run.h"
#include "resampling/shuffle.h"

namespace veltro {
namespace {

struct MaximaSlot {
  int first = 0;
  Eigen::MatrixXd dosage;
  Eigen::VectorXd statistics;
  std::vector<double> maxima;
};

// The permuted residuals, one column per permutation, and for a linear fit
// the residual sum of squares of each after projection off the covariates.
void PermutedResiduals(const NullFit& fit, int permutations, std::uint32_t seed, Eigen::MatrixXd& residuals,
                       Eigen::VectorXd& squares) {
  const Eigen::Index n = fit.residual.size();
  MersenneTwister32 engine(seed);
  std::vector<Eigen::Index> order(static_cast<std::size_t>(n));
  residuals.resize(n, permutations);
  for (int b = 0; b < permutations; ++b) {
    // Each permutation starts again from the identity while the engine runs on, so column b
    // depends on the seed and the shuffles before it. An order of 2, 0, 1 turns residuals (p, q,
    // r) into (r, p, q).
    std::iota(order.begin(), order.end(), Eigen::Index{0});
    Shuffle(engine, order);
    for (Eigen::Index i = 0; i < n; ++i) residuals(i, b) = fit.residual[order[static_cast<std::size_t>(i)]];
  }
  squares = residuals.colwise().squaredNorm().transpose();
  if (fit.kind == TraitKind::kQuantitative) {
    // Shuffled residuals are in general no longer orthogonal to the covariates, so the part along
    // the basis is removed: a squared length of 10 with projections 1 and 2 leaves 10 - 1 - 4 = 5.
    squares -= (fit.basis.transpose() * residuals).colwise().squaredNorm().transpose();
  }
}

}  // namespace

std::vector<double> FreedmanLaneMaxima(const GenomeRegression& regression, const std::vector<float>& dosage,
                                       int loci, int permutations, std::uint32_t seed, int threads) {
  Eigen::MatrixXd residuals;
  Eigen::VectorXd squares;
  PermutedResiduals(regression.fit, permutations, seed, residuals, squares);
  std::vector<double> maxima(static_cast<std::size_t>(permutations), 0.0);
  // Rounds up, so a shorter last block covers the remaining loci. With no loci there are no blocks
  // and the maxima stay 0.
  const std::int64_t blocks = (loci + kRegressionBlock - 1) / kRegressionBlock;
  std::vector<MaximaSlot> slots(static_cast<std::size_t>(2 * std::max(threads, 1)));
  RunInOrder(
      threads, blocks, slots, [](std::int64_t i, MaximaSlot& slot) { slot.first = static_cast<int>(i) * kRegressionBlock; },
      [&](std::int64_t, MaximaSlot& slot, int) {
        const int width = std::min(kRegressionBlock, loci - slot.first);
        GatherDosages(regression, dosage, loci, slot.first, width, slot.dosage);
        slot.maxima.assign(static_cast<std::size_t>(permutations), 0.0);
        for (int j = 0; j < width; ++j) {
          ResidualStatistics(regression.fit, slot.dosage.col(j), residuals, squares, slot.statistics);
          for (int b = 0; b < permutations; ++b) {
            const double value = std::fabs(slot.statistics[b]);
            // A NaN statistic fails this comparison and leaves the maximum as it was.
            if (value > slot.maxima[static_cast<std::size_t>(b)]) slot.maxima[static_cast<std::size_t>(b)] = value;
          }
        }
      },
      [&](std::int64_t, MaximaSlot& slot, const std::exception_ptr& failure) {
        if (failure) std::rethrow_exception(failure);
        for (std::size_t b = 0; b < maxima.size(); ++b) maxima[b] = std::max(maxima[b], slot.maxima[b]);
      });
  return maxima;
}

}  // namespace veltro

/*
 * Fits loci in blocks on several threads and gathers the estimates into columns indexed by locus.
 * ScanGenome hands RunInOrder three steps that share a slot: the first sets the block's first
 * locus, the second gathers its dosages and fits them, the third copies the fits into scan. A
 * result's place follows from slot.first, whichever thread did the work.
 */
#include "regression/genome_regression.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <exception>
#include <limits>

#include "base/ordered_run.h"

namespace veltro {
namespace {

struct BlockSlot {
  int first = 0;
  Eigen::MatrixXd dosage;
  std::vector<LocusFit> fits;
};

}  // namespace

void GatherDosages(const GenomeRegression& regression, const std::vector<float>& dosage, int loci, int first,
                   int width, Eigen::MatrixXd& block) {
  const Eigen::Index n = static_cast<Eigen::Index>(regression.rows.size());
  block.resize(n, width);
  for (Eigen::Index i = 0; i < n; ++i) {
    // Row 5 of 1000 loci with first 256 is read from 5256; the casts keep the product out of int,
    // which a large matrix would overflow.
    const float* row = dosage.data() + regression.rows[static_cast<std::size_t>(i)] * static_cast<std::size_t>(loci) +
                       static_cast<std::size_t>(first);
    for (int j = 0; j < width; ++j) block(i, j) = row[j];
  }
}

RegressionScan ScanGenome(const GenomeRegression& regression, const std::vector<float>& dosage, int loci,
                          int threads, bool scoresOnly) {
  RegressionScan scan;
  scan.score.assign(static_cast<std::size_t>(loci), 0.0);
  if (!scoresOnly) {
    for (std::vector<double>* column : {&scan.beta, &scan.se, &scan.z, &scan.p, &scan.firth}) {
      column->assign(static_cast<std::size_t>(loci), 0.0);
    }
  }
  // Rounds up: 300 loci make 3 blocks, the last of width 44.
  const std::int64_t blocks = (loci + kRegressionBlock - 1) / kRegressionBlock;
  std::vector<BlockSlot> slots(static_cast<std::size_t>(2 * std::max(threads, 1)));
  RunInOrder(
      threads, blocks, slots, [](std::int64_t i, BlockSlot& slot) { slot.first = static_cast<int>(i) * kRegressionBlock; },
      [&](std::int64_t, BlockSlot& slot, int) {
        const int width = std::min(kRegressionBlock, loci - slot.first);
        GatherDosages(regression, dosage, loci, slot.first, width, slot.dosage);
        slot.fits.resize(static_cast<std::size_t>(width));
        for (int j = 0; j < width; ++j) {
          LocusFit& fit = slot.fits[static_cast<std::size_t>(j)];
          if (scoresOnly) {
            fit.score = LocusScore(regression.fit, slot.dosage.col(j));
          } else {
            fit = FitLocus(regression.model, regression.fit, slot.dosage.col(j));
          }
        }
      },
      [&](std::int64_t, BlockSlot& slot, const std::exception_ptr& failure) {
        // Comes before the fits are read, as a block that failed may have left them incomplete.
        if (failure) std::rethrow_exception(failure);
        for (std::size_t j = 0; j < slot.fits.size(); ++j) {
          const std::size_t l = static_cast<std::size_t>(slot.first) + j;
          const LocusFit& fit = slot.fits[j];
          scan.score[l] = fit.score;
          // With scoresOnly the other columns have size 0, so writing to them would run out of
          // bounds.
          if (scoresOnly) continue;
          scan.beta[l] = fit.beta;
          scan.se[l] = fit.se;
          scan.z[l] = fit.z;
          scan.p[l] = fit.p;
          scan.firth[l] = fit.firth ? 1.0 : 0.0;
        }
      });
  return scan;
}

double LargestAbsolute(const std::vector<double>& values) {
  // No ordered comparison with NaN holds, so the negated test below lets the first number replace
  // it: {NaN, -3, 2} gives 3.
  double largest = std::numeric_limits<double>::quiet_NaN();
  for (double v : values) {
    if (!std::isnan(v) && !(std::fabs(v) <= largest)) largest = std::fabs(v);
  }
  return largest;
}

}  // namespace veltro

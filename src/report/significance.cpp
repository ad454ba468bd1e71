#include "report/significance.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <unordered_map>
#include <utility>

namespace veltro {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

std::vector<double> Finite(const std::vector<double>& values) {
  std::vector<double> finite;
  for (double value : values) {
    if (std::isfinite(value)) finite.push_back(value);
  }
  return finite;
}

// The middle value, or the mean of the two middle values; values is
// reordered. Selection, not a sort: a report over a million loci takes many
// medians.
double Median(std::vector<double>& values) {
  const std::size_t n = values.size();
  const auto middle = values.begin() + static_cast<std::ptrdiff_t>(n / 2);
  std::nth_element(values.begin(), middle, values.end());
  if (n % 2 == 1) return *middle;
  return (*std::max_element(values.begin(), middle) + *middle) / 2.0;
}

}  // namespace

double TwoSidedNormalP(double z) {
  if (!std::isfinite(z)) return kNaN;
  // Using erfc directly keeps small tails accurate, where 1 - Phi would round to 0; z = 1.96 gives
  // about 0.05.
  return std::erfc(std::fabs(z) / std::sqrt(2.0));
}

double GenomeWideP(double z, const std::vector<double>& nullMaxima) {
  if (!std::isfinite(z) || nullMaxima.empty()) return kNaN;
  const double observed = std::fabs(z);
  long reached = 0;
  for (double maximum : nullMaxima) {
    if (std::fabs(maximum) >= observed) ++reached;
  }
  return (1.0 + static_cast<double>(reached)) / (1.0 + static_cast<double>(nullMaxima.size()));
}

double GenomeWideThreshold(const std::vector<double>& nullMaxima, int denominator) {
  // With 100 maxima and denominator 20, 101 / 20 = 5 and m = 4, the fifth largest. A |z| above it
  // is reached by at most four maxima, so p is at most 5 / 101.
  const long m = static_cast<long>((nullMaxima.size() + 1) / static_cast<std::size_t>(denominator)) - 1;
  if (m < 0) return kNaN;
  std::vector<double> magnitudes;
  for (double maximum : nullMaxima) magnitudes.push_back(std::fabs(maximum));
  std::sort(magnitudes.begin(), magnitudes.end(), std::greater<double>());
  return magnitudes[static_cast<std::size_t>(m)];
}

double GenomicInflation(const std::vector<double>& z) {
  std::vector<double> squares;
  for (double value : Finite(z)) squares.push_back(value * value);
  if (squares.empty()) return kNaN;
  return Median(squares) / kChiSquareMedian;
}

double InflationError(const std::vector<double>& z, const std::vector<std::string>& chromosome) {
  // The squares of the finite z sorted once, each with the number of its
  // chromosome (in order of first appearance); each left-out median is then
  // read off the sorted squares, stepping over the chromosome's own.
  std::vector<std::string> names;
  std::unordered_map<std::string, std::size_t> numbers;
  std::vector<std::pair<double, std::size_t>> squares;
  for (std::size_t l = 0; l < z.size(); ++l) {
    if (!std::isfinite(z[l])) continue;
    const auto [at, added] = numbers.emplace(chromosome[l], names.size());
    if (added) names.push_back(chromosome[l]);
    squares.emplace_back(z[l] * z[l], at->second);
  }
  if (names.size() < 2) return kNaN;
  std::sort(squares.begin(), squares.end());
  std::vector<std::vector<std::size_t>> places(names.size());  // of each chromosome's squares, ascending
  for (std::size_t i = 0; i < squares.size(); ++i) places[squares[i].second].push_back(i);
  std::vector<double> leftOut;
  for (const std::vector<std::size_t>& skipped : places) {
    // The k-th smallest square (from 0) of the other chromosomes.
    auto smallest = [&](std::size_t k) {
      std::size_t passed = 0;
      while (passed < skipped.size() && skipped[passed] <= k + passed) ++passed;
      return squares[k + passed].first;
    };
    const std::size_t n = squares.size() - skipped.size();
    const double median = n % 2 == 1 ? smallest(n / 2) : (smallest(n / 2 - 1) + smallest(n / 2)) / 2.0;
    leftOut.push_back(median / kChiSquareMedian);
  }
  const double count = static_cast<double>(leftOut.size());
  double mean = 0.0, squared = 0.0;
  for (double value : leftOut) mean += value / count;
  for (double value : leftOut) squared += (value - mean) * (value - mean);
  return std::sqrt((count - 1.0) / count * squared);
}

double RobustSpread(const std::vector<double>& z) {
  std::vector<double> finite = Finite(z);
  if (finite.size() < 2) return kNaN;
  const double centre = Median(finite);
  // Overwriting is fine, as Median sorts again.
  for (double& value : finite) value = std::fabs(value - centre);
  return 1.4826 * Median(finite);
}

}  // namespace veltro

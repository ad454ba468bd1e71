#include "report/significance.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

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

}  // namespace

double TwoSidedNormalP(double z) {
  if (!std::isfinite(z)) return kNaN;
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
  std::sort(squares.begin(), squares.end());
  const std::size_t n = squares.size();
  const double median = n % 2 == 1 ? squares[n / 2] : (squares[n / 2 - 1] + squares[n / 2]) / 2.0;
  return median / 0.455;
}

double Spread(const std::vector<double>& z) {
  const std::vector<double> finite = Finite(z);
  if (finite.size() < 2) return kNaN;
  double mean = 0.0;
  for (double value : finite) mean += value;
  mean /= static_cast<double>(finite.size());
  double squares = 0.0;
  for (double value : finite) squares += (value - mean) * (value - mean);
  return std::sqrt(squares / static_cast<double>(finite.size() - 1));
}

}  // namespace veltro

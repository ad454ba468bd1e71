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

// The middle value, or the mean of the two middle values; values is sorted.
double Median(std::vector<double>& values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2.0;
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
  return Median(squares) / kChiSquareMedian;
}

double InflationError(const std::vector<double>& z, const std::vector<std::string>& chromosome) {
  std::vector<std::string> names;
  for (std::size_t l = 0; l < z.size(); ++l) {
    if (std::isfinite(z[l]) && std::find(names.begin(), names.end(), chromosome[l]) == names.end()) {
      names.push_back(chromosome[l]);
    }
  }
  if (names.size() < 2) return kNaN;
  std::vector<double> leftOut;
  for (const std::string& name : names) {
    std::vector<double> rest;
    for (std::size_t l = 0; l < z.size(); ++l) {
      if (chromosome[l] != name) rest.push_back(z[l]);
    }
    leftOut.push_back(GenomicInflation(rest));
  }
  const double count = static_cast<double>(leftOut.size());
  double mean = 0.0, squares = 0.0;
  for (double value : leftOut) mean += value / count;
  for (double value : leftOut) squares += (value - mean) * (value - mean);
  return std::sqrt((count - 1.0) / count * squares);
}

double RobustSpread(const std::vector<double>& z) {
  std::vector<double> finite = Finite(z);
  if (finite.size() < 2) return kNaN;
  const double centre = Median(finite);
  for (double& value : finite) value = std::fabs(value - centre);
  return 1.4826 * Median(finite);
}

}  // namespace veltro

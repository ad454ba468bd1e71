/*
 * Turns per-locus group averages into test values and reduces a series to its mean or its extreme.
 * GetTest1 and GetTest2 loop over output's length, so the caller sizes it first and gives inputs
 * at least as long; SpreadTest sizes its own result. Nothing is kept between calls.
 */
#include "resampling/statistics.h"

#include <cmath>
#include <limits>

namespace veltro {

void GetTest1(std::vector<double>& output, double centre, const std::vector<double>& observed,
              const std::vector<double>& nullVariance) {
  for (std::size_t l = 0; l < output.size(); ++l) {
    const double departure = observed[l] - centre;
    const double deviation = std::sqrt(nullVariance[l]);
    output[l] = departure / deviation;
  }
}

void GetTest2(std::vector<double>& output, double caseCentre, double controlCentre,
              const std::vector<double>& cases, const std::vector<double>& controls,
              const std::vector<double>& caseVariance, const std::vector<double>& controlVariance) {
  for (std::size_t l = 0; l < output.size(); ++l) {
    const double caseDeparture = cases[l] - caseCentre;
    const double controlDeparture = controls[l] - controlCentre;
    const double difference = caseDeparture - controlDeparture;
    // The variances are added before the root: 0.09 and 0.16 give a deviation of 0.5, not 0.7.
    const double deviation = std::sqrt(caseVariance[l] + controlVariance[l]);
    output[l] = difference / deviation;
  }
}

double SpreadZ(const GroupSpread& cases, const GroupSpread& controls, std::size_t l) {
  const double c = static_cast<double>(cases.members), k = static_cast<double>(controls.members);
  if (c < 2.0 || k < 2.0) return std::numeric_limits<double>::quiet_NaN();
  const double caseMean = cases.sum[l] / c, controlMean = controls.sum[l] / k;
  // Squares about the mean come from the running sums alone: values 1, 2, 3 have sum 6 and squares
  // 14, so (14 - 3 * 2 * 2) / 2 = 1.
  const double caseVariance = (cases.squares[l] - c * caseMean * caseMean) / (c - 1.0);
  const double controlVariance = (controls.squares[l] - k * controlMean * controlMean) / (k - 1.0);
  const double variance = caseVariance / c + controlVariance / k;
  // Negated so that a NaN variance, or one rounded below 0, is turned away before the root.
  if (!(variance > 0.0)) return std::numeric_limits<double>::quiet_NaN();
  return (caseMean - controlMean) / std::sqrt(variance);
}

void SpreadTest(const GroupSpread& cases, const GroupSpread& controls, int loci, std::vector<double>& z) {
  z.resize(static_cast<std::size_t>(loci));
  for (std::size_t l = 0; l < z.size(); ++l) z[l] = SpreadZ(cases, controls, l);
}

double GenomeMean(const std::vector<double>& series) {
  double sum = 0.0;
  for (double value : series) sum += value;
  return sum / static_cast<double>(series.size());
}

double FindAbsMax(const std::vector<double>& series, int count) {
  double current = 0.0;
  for (int i = 0; i < count; ++i) {
    const double value = series[static_cast<std::size_t>(i)];
    // Comparing magnitudes but storing the value keeps the sign: NaN, -3, 3 gives -3.
    if (std::fabs(value) > std::fabs(current)) current = value;
  }
  return current;
}

}  // namespace veltro

/*
 * Turns per-locus ancestry averages into standardised departures, and reduces a series to its mean
 * or its most extreme value.
 */
#include "resampling/statistics.h"

#include <cmath>

namespace veltro {

void GetTest1(std::vector<double>& output, double centre, const std::vector<double>& observed,
              const std::vector<double>& nullVariance) {
  // The length of output sets the number of loci, so the caller sizes it beforehand and the inputs
  // must be at least as long.
  for (size_t l = 0; l < output.size(); ++l) {
    const double departure = observed[l] - centre;
    const double deviation = std::sqrt(nullVariance[l]);
    output[l] = departure / deviation;
  }
}

void GetTest2(std::vector<double>& output, double caseCentre, double controlCentre,
              const std::vector<double>& cases, const std::vector<double>& controls,
              const std::vector<double>& caseVariance, const std::vector<double>& controlVariance) {
  for (size_t l = 0; l < output.size(); ++l) {
    const double caseDeparture = cases[l] - caseCentre;
    const double controlDeparture = controls[l] - controlCentre;
    const double difference = caseDeparture - controlDeparture;
    // Variances add, deviations do not: departures 0.10 and -0.05 with variances 0.0009 and 0.0016
    // give 0.15 / 0.05 = 3.
    const double deviation = std::sqrt(caseVariance[l] + controlVariance[l]);
    output[l] = difference / deviation;
  }
}

double GenomeMean(const std::vector<double>& series) {
  double sum = 0.0;
  for (double value : series) sum += value;
  // An empty series gives 0 / 0, not a number.
  return sum / static_cast<double>(series.size());
}

double FindAbsMax(const std::vector<double>& series, int count) {
  // count may stop short of the series but must not exceed its size.
  double current = 0.0;
  for (int i = 0; i < count; ++i) {
    const double value = series[static_cast<size_t>(i)];
    if (std::fabs(value) > std::fabs(current)) current = value;
  }
  return current;
}

}  // namespace veltro

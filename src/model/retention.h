// The retention probability of each locus, tabulated once per run: the rate
// is the same for every individual, so the HMM and the null simulation read
// one table instead of calling exp for every copy, locus and replicate.
#pragma once

#include <cmath>
#include <vector>

namespace veltro {

// Probability that a copy keeps its ancestry over a distance: exp(-rate * d);
// 0 for an unlinked locus (d < 0). A distance that is not a number takes the
// exponential branch and gives NaN.
inline double Retention(double rate, double distance) {
  return distance < 0.0 ? 0.0 : std::exp(-rate * distance);
}

// Retention(rate, MapDistances[l]) for every locus l. Entry 0 is never read:
// the first locus has no locus before it.
std::vector<double> RetentionTable(double rate, const std::vector<double>& MapDistances);

}  // namespace veltro

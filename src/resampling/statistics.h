// Test statistics per locus: departures of a group's average ancestry from
// its genome-wide mean, in units of the bootstrap null standard deviation.
#pragma once

#include <vector>

namespace veltro {

// output[l] = (observed[l] - centre) / sqrt(nullVariance[l]) for every locus.
void GetTest1(std::vector<double>& output, double centre, const std::vector<double>& observed,
              const std::vector<double>& nullVariance);

// output[l] = ((cases[l] - caseCentre) - (controls[l] - controlCentre))
//             / sqrt(caseVariance[l] + controlVariance[l]) for every locus.
void GetTest2(std::vector<double>& output, double caseCentre, double controlCentre,
              const std::vector<double>& cases, const std::vector<double>& controls,
              const std::vector<double>& caseVariance, const std::vector<double>& controlVariance);

// Average of a series over its entries, summed in order from 0.0.
double GenomeMean(const std::vector<double>& series);

// The element of largest magnitude among the first count, with its sign; the
// first one wins a tie, NaN never wins, and an empty series gives 0.0.
double FindAbsMax(const std::vector<double>& series, int count);

}  // namespace veltro

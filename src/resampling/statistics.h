// Test statistics per locus: departures of a group's average ancestry from
// its genome-wide mean, in units of the bootstrap null standard deviation.
#pragma once

#include <cstddef>
#include <vector>

#include "model/group_spread.h"

namespace veltro {

// output[l] = (observed[l] - centre) / sqrt(nullVariance[l]) for every locus.
void GetTest1(std::vector<double>& output, double centre, const std::vector<double>& observed,
              const std::vector<double>& nullVariance);

// output[l] = ((cases[l] - caseCentre) - (controls[l] - controlCentre))
//             / sqrt(caseVariance[l] + controlVariance[l]) for every locus.
void GetTest2(std::vector<double>& output, double caseCentre, double controlCentre,
              const std::vector<double>& cases, const std::vector<double>& controls,
              const std::vector<double>& caseVariance, const std::vector<double>& controlVariance);

// The case-control statistic from the groups' observed spread (a Welch
// statistic: each group's own variance over its size):
//     T_l = mean_C b_l - mean_K b_l,   V_l = s2_C,l / c + s2_K,l / k,   z_l = T_l / sqrt(V_l),
// s2 a group's sample variance of b (divisor size - 1). It rests on members
// being independent given the estimates, not on the model's account of their
// variance, and weighs groups that differ in admixture (and with it in the
// spread of their ancestry) and in size each by what it shows. Not a number
// where a group has fewer than two members or V_l is 0; SpreadTest fills
// loci entries.
double SpreadZ(const GroupSpread& cases, const GroupSpread& controls, std::size_t locus);
void SpreadTest(const GroupSpread& cases, const GroupSpread& controls, int loci, std::vector<double>& z);

// Average of a series over its entries, summed in order from 0.0.
double GenomeMean(const std::vector<double>& series);

// The element of largest magnitude among the first count, with its sign; the
// first one wins a tie, NaN never wins, and an empty series gives 0.0.
double FindAbsMax(const std::vector<double>& series, int count);

}  // namespace veltro

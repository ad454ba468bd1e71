// p-values and genome-wide significance of the per-locus statistics.
//
// Each statistic is close to a standard normal value at a locus under no
// association, so its per-locus p-value is the two-sided normal tail. The
// null maxima (one signed genome-wide largest statistic per simulated null
// data set) give the genome-wide adjusted p-value of an observed z:
//   (1 + #{k : |max_k| >= |z|}) / (1 + K),   K null data sets,
// which is never 0, and a threshold for level a: the smallest magnitude that
// |z| must exceed for that p-value to be at most a.
#pragma once

#include <vector>

namespace veltro {

// 2 (1 - Phi(|z|)); NaN for a z that is not finite (a zero null variance).
double TwoSidedNormalP(double z);

// The adjusted p-value above; NaN when z is not finite or there are no
// maxima.
double GenomeWideP(double z, const std::vector<double>& nullMaxima);

// The (m+1)-th largest |max_k|, m = floor(a (K + 1)) - 1, with a given as
// 1/denominator (20 for 5 %, 100 for 1 %); NaN when m < 0, that is when
// 1 / (K + 1) > a and no locus can reach the level.
double GenomeWideThreshold(const std::vector<double>& nullMaxima, int denominator);

// median(z^2) / 0.455 over the finite z (0.455 is the median of a chi-square
// with one degree of freedom); NaN without any.
double GenomicInflation(const std::vector<double>& z);

// 1.4826 times the median absolute deviation of the finite z from their
// median: their standard deviation when they are normal, unmoved by the few
// loci of a real signal; NaN with fewer than two.
double RobustSpread(const std::vector<double>& z);

}  // namespace veltro

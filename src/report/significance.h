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

#include <string>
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

// The median of a chi-square with one degree of freedom.
inline constexpr double kChiSquareMedian = 0.4549;

// The genomic inflation: median(z^2) / kChiSquareMedian over the finite z,
// 1 for a statistic that is standard normal at every locus; NaN without any.
double GenomicInflation(const std::vector<double>& z);

// The delete-one-chromosome jackknife standard error of GenomicInflation:
// with lambda_c the inflation without the loci of chromosome c (chromosome
// gives each locus's), C chromosomes and lambda-bar their mean,
//     se = sqrt((C - 1) / C * sum_c (lambda_c - lambda-bar)^2).
// Loci of one chromosome move together, so this is the inflation's noise
// over the genome's few independent stretches. NaN with fewer than two
// chromosomes holding finite z.
double InflationError(const std::vector<double>& z, const std::vector<std::string>& chromosome);

// 1.4826 times the median absolute deviation of the finite z from their
// median: their standard deviation when they are normal, unmoved by the few
// loci of a real signal; NaN with fewer than two.
double RobustSpread(const std::vector<double>& z);

}  // namespace veltro

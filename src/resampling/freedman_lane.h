// Genome-wide null of the locus regression that does not rest on the
// ancestry model: the covariate-only residuals e of the trait are permuted
// among the regression members (Freedman and Lane), the covariates and every
// member's dosages held fixed, and each permutation's largest |statistic|
// over the loci is kept. The statistic is ResidualStatistics of the permuted
// residuals, the permutation version of LocusFit::score: for a quantitative trait the t of the full least-squares fit of
// fitted + permuted residuals, for a binary trait the score statistic of the
// permuted residuals under the covariate-only logistic fit (a permuted 0/1
// residual is no trait a logistic fit can take).
#pragma once

#include <cstdint>
#include <vector>

#include "regression/genome_regression.h"

namespace veltro {

// B = permutations maxima, permutation b the b-th uniform shuffle of the
// residuals from a generator of its own seeded with seed. dosage as
// ScanGenome reads it. The same result for any number of threads.
std::vector<double> FreedmanLaneMaxima(const GenomeRegression& regression, const std::vector<float>& dosage,
                                       int loci, int permutations, std::uint32_t seed, int threads);

}  // namespace veltro

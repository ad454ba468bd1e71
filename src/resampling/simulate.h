// Genotype simulation under the null model.
#pragma once

#include <vector>

#include "config/params.h"
#include "base/arrays.h"
#include "resampling/ran.h"

namespace veltro {

// Replaces individual n's entries of Genotypes and AlleleAncestry by a fresh
// draw from its Q (element 1 only), estimates.Retention (tabulated from its R
// over the map) and the frequency of allele 0 in P, keeping the missing
// pattern of SavedGenotypes (only compared with MISSING).
// Copies in order, loci in map order within a copy; at each one Binomial(1, .)
// draws the ancestry state, then, unless the copy is missing, the allele
// (0 or 1). Touches no other individual and keeps no state between calls.
// An individual whose pop is not 1, 2 or 3 is reported and ends the run
// through Kill before anything is drawn.
void SimulateData(const Settings& settings, RandomSource& random, int n, const Estimates& estimates,
                  const InputData& data, const std::vector<int>& SavedGenotypes,
                  std::vector<int>& Genotypes, std::vector<int>& AlleleAncestry);

}  // namespace veltro

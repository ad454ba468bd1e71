// Genotype simulation under the null model.
#pragma once

#include <vector>

#include "config/params.h"
#include "driver/arrays.h"
#include "resampling/ran.h"

namespace veltro {

// Replaces individual n's entries of Genotypes and AlleleAncestry by a fresh
// draw from its Q, R and P, keeping the missing pattern of SavedGenotypes.
// An individual whose pop is not 1, 2 or 3 ends the run through Kill.
void SimulateData(const Settings& settings, RandomSource& random, int n, const Estimates& estimates,
                  const InputData& data, const std::vector<int>& SavedGenotypes,
                  std::vector<int>& Genotypes, std::vector<int>& AlleleAncestry);

}  // namespace veltro

// Model set-up between reading the data and importing the estimates.
#pragma once

#include <vector>

#include "config/params.h"
#include "driver/arrays.h"
#include "resampling/ran.h"

namespace veltro {

// Recodes the alleles (and moves settings.MISSING to the recoded code), draws
// the initial ancestry states into AlleleAncestry, settles population priors
// (USEPOPINFO) and resets PhaseInfo for the unphased linkage model.
void Initialization(Settings& settings, RandomSource& random, std::vector<int>& Genotypes,
                    InputData& data, AlleleCoding& coding, std::vector<int>& AlleleAncestry);

}  // namespace veltro

// Model set-up between reading the data and importing the estimates.
#pragma once

#include <vector>

#include "config/params.h"
#include "base/arrays.h"
#include "resampling/ran.h"

namespace veltro {

// Recodes the alleles (and moves settings.MISSING to the recoded code), draws
// the initial ancestry states into AlleleAncestry, settles population priors
// (USEPOPINFO) and resets PhaseInfo for the unphased linkage model.
void Initialization(Settings& settings, RandomSource& random, std::vector<int>& Genotypes,
                    InputData& data, AlleleCoding& coding, std::vector<AncestryState>& AlleleAncestry);

// The steps of Initialization. Genotypes must already be recoded, so that
// settings.MISSING is the recoded missing code.

// Writes AlleleAncestry at every genotype index: -9 for a missing copy, else
// RandomInteger(0, MAXPOPS - 1), one draw per non-missing copy in genotype
// index order. Prints nothing.
void InitializeZ(const Settings& settings, RandomSource& random, const std::vector<int>& Genotypes,
                 std::vector<AncestryState>& AlleleAncestry);

// Writes AlleleAncestry from the population numbers: -9 for a missing copy,
// pop - 1 for an individual whose pop lies in 1..MAXPOPS (no draw), a random
// state otherwise. Without POPDATA it is InitializeZ. With messages, says
// which start was taken and warns about individuals started at random.
void InitFromGeogPop(const Settings& settings, RandomSource& random, const std::vector<int>& Genotypes,
                     const std::vector<IndividualInfo>& Individuals, std::vector<AncestryState>& AlleleAncestry,
                     bool messages);

// Validates the population data for USEPOPINFO: a MIGRPRIOR outside [0, 1] or
// no POPDATA ends the run through Kill. Without a flag column every popflag
// becomes 1; a flagged individual with an invalid pop is reported and its
// popflag set to 0, so afterwards popflag != 0 means "valid given population".
void CheckPopPriors(const Settings& settings, std::vector<IndividualInfo>& Individuals);

}  // namespace veltro

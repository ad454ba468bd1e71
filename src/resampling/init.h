// Model set-up between reading the data and importing the estimates. It
// takes the run's first draws, so it sits beside the generator (ran.h).
#pragma once

#include <vector>

#include "config/params.h"
#include "base/arrays.h"
#include "base/genotype_table.h"
#include "input/allele_numbering.h"
#include "resampling/ran.h"

namespace veltro {

// Fills the allele coding from the codes numbered while reading (and moves
// settings.MISSING to the recoded code), takes the draws of the initial
// ancestry states, settles population priors (USEPOPINFO) and resets
// PhaseInfo for the unphased linkage model.
void Initialization(Settings& settings, RandomSource& random, const GenotypeTable& Genotypes,
                    const AlleleNumbering& numbering, InputData& data, AlleleCoding& coding);

// The initial ancestry states of the copies. No output depends on them, so
// they are not kept: only their draws are taken, which every later draw of
// the run follows.

// One base draw (a RandomInteger(0, MAXPOPS - 1)) per non-missing copy.
// Prints nothing.
void InitializeZ(RandomSource& random, const GenotypeTable& Genotypes);

// A start from the population numbers: no draw for an individual whose pop
// lies in 1..MAXPOPS, one base draw per non-missing copy of any other.
// Without POPDATA it is InitializeZ. With messages, says which start was
// taken and warns about individuals started at random.
void InitFromGeogPop(const Settings& settings, RandomSource& random, const GenotypeTable& Genotypes,
                     const std::vector<IndividualInfo>& Individuals, bool messages);

// Validates the population data for USEPOPINFO: a MIGRPRIOR outside [0, 1] or
// no POPDATA ends the run through Kill. Without a flag column every popflag
// becomes 1; a flagged individual with an invalid pop is reported and its
// popflag set to 0, so afterwards popflag != 0 means "valid given population".
void CheckPopPriors(const Settings& settings, std::vector<IndividualInfo>& Individuals);

}  // namespace veltro

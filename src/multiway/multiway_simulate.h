// Genotype simulation under the K-population null model, for one member.
#pragma once

#include "multiway/multiway_hmm.h"
#include "resampling/ran.h"

namespace veltro {

// Draws member n's allele codes afresh into copies (model.lines * model.loci
// codes, copy by copy, loci in map order) from its proportions Q, the
// retention table and P. Each copy's ancestry is a Markov chain along the
// map: at locus 0 population k with probability Q[n][k]; afterwards k with
// probability (1 - c) Q[n][k] + c [k == previous], c = retention[l] (an
// unlinked locus draws afresh). At each copy and locus one rnd value u gives
// the population: the first k in 1 .. K-1 with u below the sum of the
// probabilities of 1 .. k, else 0 (so that two populations draw exactly as
// SimulateData draws an admixed individual). Then, unless the copy is
// MISSING (model.missing) there, one more rnd value gives the allele from
// that population's frequencies through AlleleFromDraw, with numAlleles[l]
// (per locus) alleles. A MISSING entry stays MISSING and every other gets an
// allele, so the buffer can be drawn into again; the draws are those
// SimulationDraws counts. Keeps no state between calls; checks nothing.
void SimulateMultiway(const MultiwayModel& model, RandomSource& random, int n, const int* numAlleles,
                      int* copies);

}  // namespace veltro

// One member's genotypes drawn afresh under the null model of K ancestral
// populations: each copy's ancestry a Markov chain along the map that keeps
// its population over a linked gap with probability c = Retention[l] and
// else draws one from the member's proportions (drawn from them at the first
// locus and after an unlinked gap); the allele from that population's
// frequencies. For two populations it takes exactly the draws of
// SimulateData and gives its genotypes.
#pragma once

#include <cstdint>
#include <vector>

#include "config/params.h"
#include "base/arrays.h"
#include "multiway/multiway_hmm.h"
#include "resampling/ran.h"

namespace veltro::multiway {

// Draws member n's copies into copies (lines * L codes, copy by copy), which
// must hold the missing code exactly where the member's observed copies are
// missing: those stay missing. Per copy and locus one rnd() u draws the
// population, the first of 1, 2, ..., K-1, 0 whose running sum of
// probabilities exceeds u; then, unless the copy is missing, one rnd() draws
// the allele (AlleleFromDraw). So the draws per member are SimulationDraws's.
// For K = 2 a member of population 1 or 2 keeps that population throughout,
// as SimulateData has it; for more every member is admixed.
void SimulateNullMember(const MultiwayModel& model, const InputData& data, const std::vector<int>& NumAlleles,
                        RandomSource& random, int n, int* copies);

}  // namespace veltro::multiway

// Genotype simulation under the null model.
#pragma once

#include <cstdint>
#include <vector>

#include "config/params.h"
#include "base/arrays.h"
#include "base/genotype_table.h"
#include "resampling/counter_stream.h"
#include "resampling/ran.h"

namespace veltro {

// The allele index drawn from one uniform u in (0, 1), given the frequencies
// f0 .. f(K-1) of one population at a locus with K = alleles alleles: 0 unless
// u < 1 - f0 (so a frequency that is not a number gives 0); then 1 when K <= 2;
// otherwise the first j in 1 .. K-2 with u < ((1 - f0) * (f1 + .. + fj)) /
// (f1 + .. + f(K-1)), sums in double from 1 upward, else K - 1.
int AlleleFromDraw(double u, const double* frequencies, int alleles);

// Draws individual n's genotypes afresh into copies (LINES * NUMLOCI codes,
// copy by copy, loci in map order) from its Q (element 1 only),
// estimates.Retention (tabulated from its R over the map) and P. copies must
// hold MISSING exactly where the individual's observed copies are missing
// (ExpandCopies gives that): an entry that is MISSING stays MISSING and every
// other gets an allele, so the missing pattern survives the draw and the
// buffer can be drawn into again. NumAlleles (per locus) bounds the alleles
// drawn. Copies in order, loci in map order within a copy; at each one
// Binomial(1, .) draws the ancestry state, then, unless the copy is missing,
// one rnd value gives the allele through AlleleFromDraw. Keeps no state
// between calls. An individual whose pop is not 1, 2 or 3 ends the run with a
// DeferredFailure naming it, before anything is drawn or written.
void SimulateData(const Settings& settings, RandomSource& random, int n, const Estimates& estimates,
                  const InputData& data, const std::vector<int>& NumAlleles, int* copies);

// The same draw from the counter stream: the rnd() calls of each copy and
// locus, in the order above, from that copy's and locus's own counter at
// place for member n (counter_stream.h). place.stream numbers every locus.
// Only the loci of estimates.Chains are drawn when there are chains (a
// shard's chromosomes): the others keep what copies holds.
void SimulateData(const Settings& settings, const CounterPlace& place, int n, const Estimates& estimates,
                  const InputData& data, const std::vector<int>& NumAlleles, int* copies);

// Ends the run with SimulateData's DeferredFailure when individual n's pop is
// not 1, 2 or 3; draws nothing.
void CheckSimulationPopulation(const InputData& data, int n);

// The number of rnd() calls that one SimulateData call for individual n makes
// (each may redraw a zero base draw): one per copy and locus for the ancestry
// state, and one more for the allele of every copy that is not missing in
// Genotypes, the observed table. Fixed by the missing pattern alone, so the
// random stream can be cut into individuals without simulating them.
std::int64_t SimulationDraws(const Settings& settings, int n, const GenotypeTable& Genotypes);

}  // namespace veltro

// The chromosomes a run with the counter stream analyses, each a chain of
// its own (Estimates::Chains): every chromosome of the map, or a shard's own.
#pragma once

#include <vector>

#include "config/params.h"
#include "config/run_options.h"
#include "shard/chromosomes.h"

namespace veltro {

// None for the default stream, which keeps the genome one chain. Otherwise
// the chromosomes of the data file's map (read from its header rows, before
// the genotypes, so that a shard can hold only its own loci), named by the
// marker table of a prepared folder when it names them apart, else numbered
// (shard/chromosomes.h); a shard's (--chromosomes) only, a list that does not
// read refused through Kill.
std::vector<Chromosome> RunChromosomes(const Settings& settings, const RunOptions& options);

}  // namespace veltro

// One shard of a run cut by chromosome (--chromosomes LIST --shard-out DIR):
// the members' HMM on those chromosomes only, each a chain of its own, the
// bootstrap and the null data sets restricted to them, and the partial file
// (shard/shard_file.h) that "veltro merge" forms the genome's results from.
// A shard reads the run folder and writes only in its own folder: its run
// log, its lock, the converted estimates with their dump and the partial
// file.
#pragma once

#include <string>
#include <vector>

#include "base/output_file.h"
#include "config/params.h"
#include "config/run_options.h"
#include "driver/run_recorder.h"
#include "resampling/counter_stream.h"
#include "resampling/ran.h"
#include "run/run_arrays.h"
#include "shard/chromosomes.h"

namespace veltro {

// The files a shard writes, in its folder: the converted estimates (named
// after the data file) and their dump, the partial file, and the run log and
// lock named after OUTFILE.
struct ShardFileNames {
  std::string estimates, debugDump, part, log, lock;
};
ShardFileNames BuildShardFileNames(const Settings& settings, const std::string& folder);

// Creates the shard's folder (and its parents). A folder that cannot be
// made, or that holds anything but the files of ShardFileNames, or a partial
// file of chromosomes other than chosen (another shard's), is refused: the
// reason is printed and the run ends through Kill.
void PrepareShardFolder(const Settings& settings, const RunOptions& options, const std::vector<Chromosome>& chosen);

// The chromosomes options.chromosomes names among those of the map; a list
// that does not read is refused with the reason, through Kill.
std::vector<Chromosome> ShardChromosomes(const RunOptions& options, const std::vector<Chromosome>& map);

// Where a shard's draws come from: the run's generator, and the counter
// stream that the bootstrap and the null data sets draw from.
struct ShardDraws {
  RandomSource& random;
  const CounterStream* counter;
};

// The genome scan, the bootstrap and the null data sets on the chromosomes
// of a.estimates.Chains (the shard's, chosen), and the partial file in the
// shard's folder. Requires the arrays read and prepared as for the run.
void AnalyseShard(const Settings& settings, const RunOptions& options, const ShardDraws& draws,
                  const std::vector<Chromosome>& chosen, RunArrays& a, OutputRegistry& outputs,
                  RunRecorder& recorder);

}  // namespace veltro

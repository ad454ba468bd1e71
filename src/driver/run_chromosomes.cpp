/*
 * With the default stream the data file's header is not read here; only a shard narrows the map's
 * list of chromosomes.
 */
#include "driver/run_chromosomes.h"

#include "driver/shard_run.h"
#include "input/datain.h"

namespace veltro {

std::vector<Chromosome> RunChromosomes(const Settings& s, const RunOptions& options) {
  if (options.stream != StreamMode::kCounter) return {};
  const std::vector<Chromosome> map = FolderChromosomes(ReadMapDistances(s, s.DATAFILE), s.NUMLOCI);
  return RunsShard(options) ? ShardChromosomes(options, map) : map;
}

}  // namespace veltro

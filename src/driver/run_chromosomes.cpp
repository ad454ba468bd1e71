#include "driver/run_chromosomes.h"

#include <fstream>

#include "ancestry_io/local_ancestry.h"
#include "ancestry_io/prepared_tables.h"
#include "driver/shard_run.h"
#include "input/datain.h"

namespace veltro {

namespace {

// The chromosome of each marker, from the marker table of a prepared folder;
// empty without one that describes the run's markers.
std::vector<std::string> MarkerChromosomes(int loci) {
  std::ifstream table(kMarkerTableName);
  if (!table) return {};
  std::vector<MarkerRow> rows;
  try {
    rows = ReadMarkerRows(table, kMarkerTableName);
  } catch (const LocalAncestryError&) {
    return {};
  }
  if (rows.size() != static_cast<std::size_t>(loci)) return {};
  std::vector<std::string> chromosomes;
  for (const MarkerRow& row : rows) chromosomes.push_back(row.chromosome);
  return chromosomes;
}

}  // namespace

std::vector<Chromosome> RunChromosomes(const Settings& s, const RunOptions& options) {
  if (options.stream != StreamMode::kCounter) return {};
  std::vector<Chromosome> map = MapChromosomes(ReadMapDistances(s, s.DATAFILE), s.NUMLOCI);
  NameChromosomes(MarkerChromosomes(s.NUMLOCI), map);
  return RunsShard(options) ? ShardChromosomes(options, map) : map;
}

}  // namespace veltro

/*
 * Tabulates retention for one rate in map order, so table[l] belongs to MapDistances[l].
 */
#include "model/retention.h"

namespace veltro {

std::vector<double> RetentionTable(double rate, const std::vector<double>& MapDistances) {
  std::vector<double> table;
  table.reserve(MapDistances.size());
  for (double distance : MapDistances) table.push_back(Retention(rate, distance));
  return table;
}

}  // namespace veltro

/*
 * Counts how often each input ID occurs, then settles the final name of each marker and claims it
 * in a map, so that a name wanted twice ends in an error rather than in two markers sharing it.
 */
#include "prepare/marker_ids.h"

#include <map>

#include "prepare/prepare_error.h"

namespace veltro::prepare {

long long AssignUniqueIds(std::vector<Marker>& markers, const std::string& file) {
  std::map<std::string, int> uses;
  for (const Marker& m : markers) ++uses[m.id];
  long long renamed = 0;
  std::map<std::string, std::size_t> owner;
  for (std::size_t l = 0; l < markers.size(); ++l) {
    Marker& m = markers[l];
    const bool rename = m.id == "." || uses[m.id] > 1;
    m.uniqueId = rename ? m.chromosome + ":" + std::to_string(m.bp) + ":" + m.allele1 + ":" + m.allele2 : m.id;
    renamed += rename;
    // Names kept from the input are claimed here too, so a made-up 1:500:A:G clashes with an input
    // ID spelled that way, whichever comes first.
    const auto [at, fresh] = owner.emplace(m.uniqueId, l);
    if (!fresh) {
      const Marker& first = markers[at->second];
      throw PrepareError(file + ": marker " + std::to_string(m.inputRow + 1) + " (ID " + m.id +
                         ") and marker " + std::to_string(first.inputRow + 1) + " (ID " + first.id +
                         ") would both be named " + m.uniqueId + "; a site with the same alleles twice is a duplicate");
    }
  }
  return renamed;
}

}  // namespace veltro::prepare

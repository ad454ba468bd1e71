/*
 * Picks the sample labels and marker names for the data file, replacing either list as a whole as
 * soon as one ID in it cannot be used.
 */
#include "prepare/prepared_run.h"

#include <set>

namespace veltro::prepare {
namespace {

// The given names when they can stand in the data file, else prefix + index.
std::vector<std::string> ShortNames(std::vector<std::string> names, size_t longest, const char* prefix) {
  std::set<std::string> seen;
  bool usable = true;
  // insert().second is false for a repeated name, so "a", "b", "a" with prefix "i" becomes "i1",
  // "i2", "i3".
  for (const std::string& name : names) usable = usable && name != "." && name.size() <= longest && seen.insert(name).second;
  if (usable) return names;
  for (size_t i = 0; i < names.size(); ++i) names[i] = prefix + std::to_string(i + 1);
  return names;
}

}  // namespace

std::vector<std::string> SampleLabels(const std::vector<Sample>& samples) {
  std::vector<std::string> ids;
  for (const Sample& sample : samples) ids.push_back(sample.sample_id);
  return ShortNames(ids, 11, "i");
}

std::vector<std::string> MarkerNames(const std::vector<Marker>& markers) {
  std::vector<std::string> ids;
  for (const Marker& marker : markers) ids.push_back(marker.id);
  return ShortNames(ids, 14, "m");
}

}  // namespace veltro::prepare

#include "prepare/prepared_run.h"

#include <set>

#include "prepare/data_file_writer.h"
#include "prepare/text_table.h"

namespace veltro::prepare {
namespace {

constexpr std::size_t kLongestLabel = 11;
constexpr std::size_t kLongestMarkerName = 14;

// Why the names cannot all stand in the data file as they are ("" when they
// can): the first that is ".", not a data-file field, too long or repeated.
std::string NumberingReason(const std::vector<std::string>& names, std::size_t longest, const char* what) {
  std::set<std::string> seen;
  for (const std::string& name : names) {
    std::string problem = name == "." ? "is missing" : DataFieldProblem(name);
    if (problem.empty() && name.size() > longest) problem = "is longer than " + std::to_string(longest) + " characters";
    if (problem.empty() && !seen.insert(name).second) problem = "is repeated";
    if (!problem.empty()) return std::string(what) + " " + Quoted(name) + " " + problem;
  }
  return "";
}

// The given names when they can stand in the data file, else prefix + index.
std::vector<std::string> ShortNames(std::vector<std::string> names, const std::string& reason, const char* prefix) {
  if (reason.empty()) return names;
  for (std::size_t i = 0; i < names.size(); ++i) names[i] = prefix + std::to_string(i + 1);
  return names;
}

std::vector<std::string> SampleIds(const std::vector<Sample>& samples) {
  std::vector<std::string> ids;
  for (const Sample& sample : samples) ids.push_back(sample.sampleId);
  return ids;
}

std::vector<std::string> MarkerIds(const std::vector<Marker>& markers) {
  std::vector<std::string> ids;
  for (const Marker& marker : markers) ids.push_back(marker.uniqueId);
  return ids;
}

}  // namespace

std::string WhySamplesNumbered(const std::vector<Sample>& samples) {
  return NumberingReason(SampleIds(samples), kLongestLabel, "sample ID");
}

std::string WhyMarkersNumbered(const std::vector<Marker>& markers) {
  return NumberingReason(MarkerIds(markers), kLongestMarkerName, "marker ID");
}

std::vector<std::string> SampleLabels(const std::vector<Sample>& samples) {
  return ShortNames(SampleIds(samples), WhySamplesNumbered(samples), "i");
}

std::vector<std::string> MarkerNames(const std::vector<Marker>& markers) {
  return ShortNames(MarkerIds(markers), WhyMarkersNumbered(markers), "m");
}

}  // namespace veltro::prepare

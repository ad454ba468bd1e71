#include "prepare/marker_selection.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <map>
#include <numeric>
#include <set>

#include "prepare/marker_checks.h"
#include "prepare/prepare_error.h"

namespace veltro::prepare {
namespace {

double Difference(const ColumnPair& pair) { return std::fabs(pair.first - pair.second); }

// Whether a kept marker of the chromosome lies closer than gap to cm.
bool CrowdedAt(const std::set<double>& kept, double cm, double gap) {
  const auto after = kept.lower_bound(cm);
  if (after != kept.end() && *after - cm < gap) return true;
  return after != kept.begin() && cm - *std::prev(after) < gap;
}

std::string Number(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", value);
  return text;
}

}  // namespace

std::vector<char> ChooseMarkers(const std::vector<Marker>& markers, const std::vector<ColumnPair>& p,
                                const SelectionRule& rule) {
  std::vector<std::size_t> order;
  for (std::size_t l = 0; l < markers.size(); ++l) {
    if (Difference(p[l]) >= rule.minDifference) order.push_back(l);
  }
  std::stable_sort(order.begin(), order.end(),
                   [&p](std::size_t a, std::size_t b) { return Difference(p[a]) > Difference(p[b]); });
  std::map<int, std::set<double>> keptCm;  // per autosome
  std::vector<char> keep(markers.size(), 0);
  for (std::size_t l : order) {
    std::set<double>& kept = keptCm[markers[l].autosome];
    if (CrowdedAt(kept, markers[l].cm, rule.minGapCm)) continue;
    kept.insert(markers[l].cm);
    keep[l] = 1;
  }
  return keep;
}

MarkerSelection SelectMarkers(const SelectionRule& rule, InputData& data, std::vector<ColumnPair>& p) {
  MarkerSelection selection;
  selection.rule = rule;
  selection.applied = true;
  selection.input = static_cast<long long>(data.markers.size());
  const std::vector<char> keep = ChooseMarkers(data.markers, p, rule);
  for (std::size_t l = 0; l < keep.size(); ++l) {
    if (keep[l]) continue;
    ++(Difference(p[l]) < rule.minDifference ? selection.uninformative : selection.tooClose);
  }
  if (std::find(keep.begin(), keep.end(), 1) == keep.end()) {
    throw PrepareError("the marker selection keeps none of " + std::to_string(selection.input) +
                       " markers: no .P row has frequencies differing by at least " + Number(rule.minDifference) +
                       " (|f1 - f2|); check the .P, lower --min-difference, or give --all-markers");
  }
  KeepMarkers(keep, data, p);
  for (std::size_t l = 0; l < data.markers.size(); ++l) {
    selection.difference.push_back(Difference(p[l]));
    const bool first = l == 0 || data.markers[l].autosome != data.markers[l - 1].autosome;
    selection.gapCm.push_back(first ? -1.0 : data.markers[l].cm - data.markers[l - 1].cm);
  }
  return selection;
}

MarkerSelection KeepAllMarkers(const InputData& data) {
  MarkerSelection selection;
  selection.input = static_cast<long long>(data.markers.size());
  return selection;
}

std::vector<std::string> SelectionLog(const MarkerSelection& s) {
  if (!s.applied) {
    return {"Marker selection: none (--all-markers); all " + std::to_string(s.input) + " markers kept"};
  }
  const std::string rule = "Marker selection: |f1 - f2| of the .P at least " + Number(s.rule.minDifference) +
                           ", then the most informative first, none within " + Number(s.rule.minGapCm) +
                           " cM of one kept on its chromosome (--min-difference, --min-gap; --all-markers keeps all)";
  if (!s.Thinned()) return {rule, "  every one of the " + std::to_string(s.input) + " markers meets it; none dropped"};
  const long long kept = s.input - s.uninformative - s.tooClose;
  return {rule, "  kept " + std::to_string(kept) + " of " + std::to_string(s.input) + "; dropped " +
                    std::to_string(s.uninformative) + " with |f1 - f2| below " + Number(s.rule.minDifference) +
                    ", " + std::to_string(s.tooClose) + " within " + Number(s.rule.minGapCm) +
                    " cM of a more informative marker"};
}

}  // namespace veltro::prepare

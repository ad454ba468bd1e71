/*
 * Thins the markers by frequency spread and cM distance and reports what was dropped.
 * SelectMarkers gets its flags from ChooseMarkers, counts the reasons while p still lines up with
 * those flags, and only then has KeepMarkers shrink data and p, after which it measures the kept
 * markers. SelectionLog turns the counts into text, and KeepAllMarkers gives the record for a run
 * without the rule.
 */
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

// Whether a kept marker of the chromosome lies closer than gap to cm.
bool CrowdedAt(const std::set<double>& kept, double cm, double gap) {
  // The set is sorted, so only the nearest kept position on each side needs a look. With 1.0 and
  // 2.0 kept and a gap of 0.3, 1.8 is too close to 2.0, while 1.5 passes both tests.
  const auto after = kept.lower_bound(cm);
  if (after != kept.end() && *after - cm < gap) return true;
  return after != kept.begin() && cm - *std::prev(after) < gap;
}

std::string Number(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", value);
  return text;
}

// "|f1 - f2|" for two populations, "the largest |fi - fj|" for more.
std::string SpreadName(int populations) { return populations == 2 ? "|f1 - f2|" : "the largest |fi - fj|"; }

}  // namespace

double FrequencySpread(const PopulationValues& frequencies) {
  if (frequencies.size() == 2) return std::fabs(frequencies[0] - frequencies[1]);
  // The largest difference over all pairs is the maximum less the minimum: 0.2, 0.7 and 0.4 give
  // 0.5.
  const auto [least, most] = std::minmax_element(frequencies.begin(), frequencies.end());
  return *most - *least;
}

std::vector<char> ChooseMarkers(const std::vector<Marker>& markers, const std::vector<PopulationValues>& p,
                                const SelectionRule& rule) {
  std::vector<size_t> order;
  for (size_t l = 0; l < markers.size(); ++l) {
    if (FrequencySpread(p[l]) >= rule.minDifference) order.push_back(l);
  }
  std::stable_sort(order.begin(), order.end(),
                   [&p](size_t a, size_t b) { return FrequencySpread(p[a]) > FrequencySpread(p[b]); });
  std::map<int, std::set<double>> keptCm;  // per autosome
  std::vector<char> keep(markers.size(), 0);
  for (size_t l : order) {
    std::set<double>& kept = keptCm[markers[l].autosome];
    // A marker skipped here is not inserted and so blocks nothing: with falling spreads at 1.0,
    // 1.2 and 1.4 cM and a gap of 0.3, the second is dropped because of the first, and the third
    // is kept.
    if (CrowdedAt(kept, markers[l].cm, rule.minGapCm)) continue;
    kept.insert(markers[l].cm);
    keep[l] = 1;
  }
  return keep;
}

MarkerSelection SelectMarkers(const SelectionRule& rule, InputData& data, std::vector<PopulationValues>& p) {
  MarkerSelection selection;
  selection.rule = rule;
  selection.applied = true;
  selection.input = static_cast<long long>(data.markers.size());
  selection.populations = p.empty() ? 2 : static_cast<int>(p[0].size());
  const std::vector<char> keep = ChooseMarkers(data.markers, p, rule);
  for (size_t l = 0; l < keep.size(); ++l) {
    if (keep[l]) continue;
    // A dropped marker that reaches the minimum difference can only have been crowded out, so the
    // two counts add up to all that were dropped.
    ++(FrequencySpread(p[l]) < rule.minDifference ? selection.uninformative : selection.tooClose);
  }
  // The first marker in ChooseMarkers' order meets no kept neighbour, so an empty result means
  // that none reached the minimum difference, as the message says.
  if (std::find(keep.begin(), keep.end(), 1) == keep.end()) {
    throw PrepareError("the marker selection keeps none of " + std::to_string(selection.input) +
                       " markers: no .P row has frequencies differing by at least " + Number(rule.minDifference) +
                       " (" + SpreadName(selection.populations) + "); check the .P, lower --min-difference, or give --all-markers");
  }
  KeepMarkers(keep, data, p);
  for (size_t l = 0; l < data.markers.size(); ++l) {
    selection.difference.push_back(FrequencySpread(p[l]));
    // Neighbours here are kept markers, since KeepMarkers has already removed the others.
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
  const std::string spread = SpreadName(s.populations);
  const std::string rule = "Marker selection: " + spread + " of the .P at least " + Number(s.rule.minDifference) +
                           ", then the most informative first, none within " + Number(s.rule.minGapCm) +
                           " cM of one kept on its chromosome (--min-difference, --min-gap; --all-markers keeps all)";
  if (!s.Thinned()) return {rule, "  every one of the " + std::to_string(s.input) + " markers meets it; none dropped"};
  const long long kept = s.input - s.uninformative - s.tooClose;
  return {rule, "  kept " + std::to_string(kept) + " of " + std::to_string(s.input) + "; dropped " +
                    std::to_string(s.uninformative) + " with " + spread + " below " + Number(s.rule.minDifference) +
                    ", " + std::to_string(s.tooClose) + " within " + Number(s.rule.minGapCm) +
                    " cM of a more informative marker"};
}

}  // namespace veltro::prepare

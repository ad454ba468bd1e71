// Marker selection: the ancestry model takes markers as independent given
// ancestry, so markers in linkage disequilibrium within the ancestral
// populations make the posteriors overconfident (and the rate too high).
// The selection keeps markers that carry ancestry information and spaces
// them so that background disequilibrium between neighbours has decayed:
//  1. a marker is informative when its .P frequencies differ by at least
//     min_difference between two of the populations: |f1 - f2| for two,
//     the largest |fi - fj| over the pairs for more (the spread of its
//     frequencies), so that a marker that tells any one population from
//     another is offered;
//  2. informative markers are taken from the most informative down (ties in
//     map order), each kept unless a marker already kept on its chromosome
//     lies closer than min_gap_cm.
// The defaults come from the within-group r^2 of real haplotypes by genetic
// distance (README, "Marker selection").
#pragma once

#include <string>
#include <vector>

#include "prepare/ancestry_files.h"
#include "prepare/input_data.h"

namespace veltro::prepare {

struct SelectionRule {
  double minDifference = 0.1;  // least largest |fi - fj| of a kept marker
  double minGapCm = 0.3;      // least distance between kept markers of a chromosome
};

struct MarkerSelection {
  SelectionRule rule;
  bool applied = false;            // false with --all-markers
  long long input = 0;             // markers offered
  int populations = 2;              // of the .P
  long long uninformative = 0;     // dropped: largest |fi - fj| below min_difference
  long long tooClose = 0;         // dropped: within min_gap_cm of a kept, more informative marker
  std::vector<double> difference;  // per kept marker: largest |fi - fj|
  std::vector<double> gapCm;      // per kept marker: cM from the kept marker before it, -1 at a chromosome's first

  bool Thinned() const { return uninformative + tooClose > 0; }
};

// The largest |fi - fj| of a marker's frequencies.
double FrequencySpread(const PopulationValues& frequencies);

// The markers the rule keeps, as flags in map order. Requires markers in map
// order with cm set and p lined up with them.
std::vector<char> ChooseMarkers(const std::vector<Marker>& markers, const std::vector<PopulationValues>& p,
                                const SelectionRule& rule);

// Applies the rule to data and p (removing the markers it drops, with their
// genotypes and frequencies) and returns what it did. Throws PrepareError
// when it would keep no marker.
MarkerSelection SelectMarkers(const SelectionRule& rule, InputData& data, std::vector<PopulationValues>& p);

// What --all-markers records: every marker kept, nothing measured.
MarkerSelection KeepAllMarkers(const InputData& data);

// The lines prepare.log gives the selection: the rule, its parameters and
// the counts per reason.
std::vector<std::string> SelectionLog(const MarkerSelection& selection);

}  // namespace veltro::prepare

// Splits the samples of a haplotype panel into two groups that stand for the
// two ancestral populations: 2-means on the samples' genotypes (both
// haplotypes of a sample stay together, as a population label would keep
// them).
#pragma once

#include <vector>

#include "haplotype_panel.h"

namespace veltro::sim {

// Group 0 or 1 per sample; group 0 is the larger (the first sample's group on
// a tie). Genotypes are standardised per marker and compared through their
// Gram matrix; the split starts from the sign of the first principal
// component (power iteration from a fixed vector) and then moves samples to
// the nearer centroid until none moves. Deterministic: no random draws.
// Returns an empty vector when a group would hold fewer than two samples.
std::vector<int> SplitPanel(const HaplotypePanel& panel);

// Frequency of the ALT allele among the haplotypes of one group, per marker.
std::vector<double> GroupFrequencies(const HaplotypePanel& panel, const std::vector<int>& group, int which);

}  // namespace veltro::sim

// Cohorts built from real haplotypes: ancestry tracts are laid along the
// panel's real genetic map by the same process as the simulated cohorts, and
// each tract copies the alleles of one haplotype (the donor) of the panel
// group standing for its ancestry, so the linkage disequilibrium within each
// group is the real one. A donor is drawn afresh at every ancestry switch
// and at the start of every copy of the region.
//
// Layout: the panel covers one region of one chromosome; each simulated
// chromosome is options.regionCopies copies of it laid end to end, and the
// options.chromosomes chromosomes reuse the same region. Copy k of a
// chromosome is shifted by k times the region's span (in bp and in cM, each
// span one mean marker gap longer than the region, so no two markers share a
// place); the first copy keeps the real bp positions. Marker names are the
// panel IDs on the first copy of chromosome 1 and the ID with "_u" (u the
// copy's number counted over all chromosomes, from 2) elsewhere, so every
// name is unique; an ID of "." or one whose name would exceed 14 characters
// is replaced by "c<chromosome>_m<index>".
//
// The written frequencies are the groups' own ALT frequencies, kept at least
// kLeastFrequency from 0 and 1.
#pragma once

#include <string>
#include <vector>

#include "cohort.h"
#include "haplotype_panel.h"
#include "options.h"
#include "random.h"

namespace veltro::sim {

// The map of a haplotype cohort: options.chromosomes chromosomes of
// options.regionCopies copies of the panel's region each.
MarkerMap PanelMap(const HaplotypePanel& panel, const SimOptions& options);

// Sets options.chromosomeLength and options.markers from the panel's map.
// Returns false with a message when --chromosome-length, --markers, --delta,
// --multiallelic-share or --missing-rate were given, which the panel decides
// or which it does not support.
bool ApplyPanelLayout(const HaplotypePanel& panel, SimOptions& options, std::string& error);

// Draws the cohort: individuals in file order (cases, controls, parental of
// each group), each copy's ancestry, then its donors, then (unphased) the
// order of each genotype's two alleles. group is SplitPanel's, with group 0
// the first population. Requires options checked after ApplyPanelLayout.
Cohort SimulateHaplotypeCohort(const SimOptions& options, const HaplotypePanel& panel, const std::vector<int>& group,
                               SimRandom& random);

}  // namespace veltro::sim

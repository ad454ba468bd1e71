// A unique ID for every marker, for the results table, the summary and the
// plots: the input's ID where it names one marker alone, else
// CHROM:POS:REF:ALT. IDs are "." in VCFs without them and shared by the
// records a multi-allelic site is split into (each of which a .P describes
// as a marker of its own).
#pragma once

#include <string>
#include <vector>

#include "prepare/input_data.h"

namespace veltro::prepare {

// Sets uniqueId of every marker: its id when that is not "." and no other
// marker has it, else CHROM:POS:ALLELE1:ALLELE2. Returns how many markers
// were so renamed. Throws PrepareError naming both markers when a made-up
// ID is still taken (two records of the same site and alleles, or an input
// ID written in that form for another marker).
long long AssignUniqueIds(std::vector<Marker>& markers, const std::string& file);

}  // namespace veltro::prepare

// The small text files of a prepared run folder:
//  - mainparams and extraparams: "#define KEY value" lines with every setting
//    the data file and the analysis need (comment lines hold no '#');
//  - samples.tsv: header "label family_id sample_id phenotype", one row per
//    sample in data-file order;
//  - markers.tsv: header "name chromosome bp cM id allele1 allele2
//    unique_id", one row per marker in data-file order, cM with six
//    decimals; id as in the input, unique_id the marker's own (see
//    AssignUniqueIds); allele1 and allele2 are written as codes 1 and 2;
//    when the marker selection dropped markers, two more columns say why
//    each was kept: f_difference, its |f1 - f2|, and gap_cM, the distance
//    from the kept marker before it ("-" at a chromosome's first).
//  - populations.tsv, in a folder for three or more populations (MAXPOPS 3
//    to 8 in mainparams): header "population column mean_proportion", one
//    row per ancestral population in the run's order: its number from 1,
//    its .Q/.P column from 1 and its mean proportion over the samples (six
//    decimals).
// The tables are tab-separated.
#pragma once

#include <string>

#include "prepare/prepared_run.h"

namespace veltro::prepare {

std::string MainParamsText(const PreparedRun& run);
std::string ExtraParamsText(const PreparedRun& run);
std::string SamplesTableText(const PreparedRun& run);
std::string PopulationsTableText(const PreparedRun& run);
std::string MarkersTableText(const PreparedRun& run);

// Whether any sample is a control; WHICHTEST is 2 when one is.
bool HasControls(const std::vector<Sample>& samples);

}  // namespace veltro::prepare

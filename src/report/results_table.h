// OUTFILE_results.tsv: one row per locus in map order under a header row,
// tab-separated, "NA" for a value that is not finite or not known.
// Columns: locus (from 1), chromosome, position_cm, position_bp (when
// markers.tsv gives it), marker, case_ancestry, control_ancestry (with
// controls), then for each statistic its z, its two-sided normal p and, with
// null data sets, its genome-wide adjusted p: cases_z cases_p
// [cases_p_genome], controls_z controls_p, casecontrol_z casecontrol_p
// [casecontrol_p_genome]. The control-only statistic has no null maxima.
// When the run wrote the statistic from the observed spread (with controls),
// casecontrol_spread_z casecontrol_spread_p. After a permutation test (--permutations) also casecontrol_perm_z,
// casecontrol_perm_p and casecontrol_perm_p_genome, as its series hold them.
// After a locus regression (--regression) its columns (regression_section.h).
#pragma once

#include <string>

#include "report/run_results.h"

namespace veltro {

std::string FormatResultsTable(const RunResults& results);

// A value as the table and the summary print it: "NA" when not finite, else
// printf's format (for example "%.5f").
std::string FormatValue(const char* format, double value);

}  // namespace veltro

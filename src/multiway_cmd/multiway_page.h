// PREFIX_report.html of `veltro multiway` and its plots: one self-contained
// page (no script, no file or network reference) with the summary (whose
// headline says which statistics are headlined and why) and, per
// population, a genome plot of each statistic of the run, the headlined
// first, and the strongest loci of the first headlined one.
//
// The plots are the analysis's page's Manhattan plots; the dashed lines of
// a bootstrap statistic are the genome-wide thresholds for testing K
// populations, from the joint null extremes (JointExtremes), so that the 5 %
// line is the summary's threshold. The permutation statistic's lines come
// the same way from the labellings' maxima over every locus of every
// population.
#pragma once

#include <string>
#include <vector>

#include "base/output_file.h"
#include "multiway_cmd/multiway_tables.h"

namespace veltro::multiway {

// The lines the summary ends with: the page and its plot files.
std::string PageFilesText(const std::string& prefix, const MultiwayResults& results);

// Writes PREFIX_report.html and PREFIX_manhattan_<population>_<statistic>.svg
// (statistic: cases, controls, casecontrol, permutation, those the run has)
// through outputs. mapDistances: the data file's (Morgans from the locus
// before, < 0 starts a chromosome), empty when it has none; summary: the
// text of PREFIX_summary.txt.
void WriteMultiwayPage(const std::string& prefix, const MultiwayResults& results,
                       const std::vector<double>& mapDistances, const std::string& summary, OutputRegistry& outputs);

}  // namespace veltro::multiway

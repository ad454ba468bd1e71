// What `veltro prepare` leaves beside the data file of the run folder it
// writes, known once for prepare, which writes it, and for the analysis,
// `veltro check` and `veltro report`, which read the folder:
//  - markers.tsv and samples.tsv, the tables of markers and samples; in a
//    folder for three or more ancestral populations populations.tsv too;
//  - prepare.log, whose first line is "veltro prepare";
//  - the phenotype -9 in the data file for a sample that is neither case
//    nor control (no phenotype, or one coded 0, -9 or NA in PLINK's files).
#pragma once

#include <string>

namespace veltro {

inline constexpr const char* kMarkerTableName = "markers.tsv";
inline constexpr const char* kSampleTableName = "samples.tsv";
inline constexpr const char* kPopulationTableName = "populations.tsv";
inline constexpr const char* kPrepareLogName = "prepare.log";
inline constexpr const char* kPrepareLogTitle = "veltro prepare";  // the log's first line
inline constexpr int kNeitherPhenotype = -9;

// Whether folder is a run folder that `veltro prepare` wrote: it holds
// markers.tsv and a prepare.log whose first line is kPrepareLogTitle. False
// when either cannot be read.
bool IsPreparedFolder(const std::string& folder);

}  // namespace veltro

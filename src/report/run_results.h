// Everything a report shows, gathered from a run folder's files on disk: the
// run log, the series files it lists, the data file's rows of marker names
// and map distances, and markers.tsv when one describes the markers. The
// report written at the end of an analysis and the one of "veltro report"
// both start here, so they cannot differ.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/settings.h"
#include "regression/genome_regression.h"
#include "report/run_log.h"

namespace veltro {

// Where a locus is. Positions not known are NaN (cM) or -1 (bp).
struct LocusPlace {
  std::string chromosome;  // counted from 1 at each chromosome start, or the name markers.tsv gives
  double positionCm = 0.0;
  std::int64_t positionBp = -1;
  std::string marker;  // "" when the data file has no names
};

// One test statistic over the genome, with its null maxima when there are.
struct Statistic {
  std::string key;    // file-name word: "cases", "controls", "casecontrol"
  std::string title;  // "cases-only", ...
  std::vector<double> z;
  std::vector<double> nullMaxima;  // empty: no genome-wide p-values
};

// A per-locus column written by an optional part of the analysis.
struct LocusColumn {
  std::string header;
  std::vector<double> values;
};

// The locus regression (--regression), when the run had one.
struct RegressionResults {
  bool present = false;
  RegressionScan scan;                    // per locus
  std::vector<double> nullMaxima;         // largest |z| per null data set; empty without them
  std::vector<double> permutationMaxima;  // largest |z| per residual permutation; empty without them
};

struct RunResults {
  RunLog log;
  Settings settings;  // as logged
  bool bothGroups = false;
  std::vector<LocusPlace> loci;
  bool hasBp = false;
  int chromosomes = 0;
  std::vector<double> caseAncestry, controlAncestry;  // controls: empty without them
  std::vector<Statistic> statistics;                  // cases-only, then control-only and case-control
  Statistic spread;                                   // case-control from the observed spread; z empty when not written
  std::vector<LocusColumn> permutation;               // case-control permutation z, p, genome-wide p, when run
  RegressionResults regression;
};

// The keys of the statistics a run with these settings has, in the order of
// RunResults::statistics.
std::vector<std::string> StatisticKeys(const Settings& settings);

// Reads the run of folder whose log is logName (relative to folder).
// Returns "" on success, else a message naming the file that is missing,
// truncated, malformed or not the one the logged run wrote.
std::string LoadRunResults(const std::string& folder, const std::string& logName, RunResults& results);

// Sets the chromosome and cM of every locus from the data file's map
// distances (Morgans from the locus before; < 0 starts a chromosome, counted
// from 1); without distances (empty) every locus is on chromosome 1 at an
// unknown position. Requires distances of loci.size() when given. Returns
// the number of chromosomes.
int PlaceLoci(const std::vector<double>& distances, std::vector<LocusPlace>& loci);

// The bootstrap statistic shown first: case-control when there are
// controls, else cases-only.
const Statistic& LeadStatistic(const RunResults& results);

}  // namespace veltro

// The files `veltro multiway` writes, as text (PREFIX from --out):
//  - PREFIX_results.tsv: header "population locus marker case_ancestry
//    control_ancestry cases_z controls_z casecontrol_z", one row per
//    population (from 1, in the run's order) and locus (from 1, map order):
//    the marker's name, the mean ancestry from the population of cases and of
//    controls, the cases-only, control-only and case-control statistics of
//    the population against the others; "NA" where a value does not exist
//    (no controls, or a null variance of 0); every number in the shortest
//    text that reads back as the value computed.
//  - PREFIX_extremes.tsv: header "dataset cases_1 .. cases_K casecontrol_1
//    .. casecontrol_K" (the case-control columns only with controls), one
//    row per null data set from 1: the signed largest statistic of each
//    population.
//  - PREFIX_summary.txt: per population its mean proportion in cases and
//    controls and, per statistic, the strongest locus with its z and its
//    genome-wide p-value, against the threshold of the 5 % level for testing
//    K populations. Both come from the joint null extremes: per null data
//    set the largest |z| over every population (each population's
//    genome-wide largest is in PREFIX_extremes.tsv), so that the chance that
//    any population of a null cohort passes is the level (GenomeWideP,
//    GenomeWideThreshold). Tested on the same null data sets, the
//    populations' dependence is kept: for K = 2, whose two statistics are
//    one with the sign turned, the threshold is the analysis's. Before the
//    populations, the headline: the statistics of the run whose measured
//    family-wise error holds with estimated inputs (multiway_calibration.h),
//    each at its strongest population, and the others with the error
//    measured and the reason they are not headlined.
//  - With --permutations, the results table's last columns permutation_z,
//    permutation_p and permutation_gw (PermuteCaseControlJointly: the
//    genome-wide p from each labelling's largest |z| over every
//    population), and a permutation line per population in the summary.
// Tab-separated tables.
#pragma once

#include <string>
#include <vector>

#include "config/params.h"
#include "multiway_cmd/multiway_calibration.h"
#include "multiway_cmd/population_scan.h"
#include "resampling/permutation.h"

namespace veltro::multiway {

// What the files are written from.
struct MultiwayResults {
  int populations = 0;
  int loci = 0;
  int cases = 0, controls = 0;
  bool both = false;                       // controls scanned (WHICHTEST 2)
  std::vector<std::string> markers;        // per locus
  std::vector<double> caseProportion;      // per population: mean global proportion of the cases
  std::vector<double> controlProportion;   // and of the controls
  PopulationSeries caseAncestry, controlAncestry;
  PopulationTests tests;
  PopulationExtremes extremes;
  int extremeSets = 0;
  std::vector<PermutationResult> permutation;  // per population; empty without --permutations
  int permutations = 0;                        // the labellings behind it
};

// Per null data set of table (extremes.cases or .caseControl: populations
// values per set), the largest |statistic| over every population: the null
// distribution behind the summary's genome-wide p-values and threshold.
std::vector<double> JointExtremes(const std::vector<double>& table, int populations);

// Whether the run has the statistic: cases-only always, case-control with
// controls, permutation with --permutations.
bool Exists(const MultiwayResults& results, CalibratedStatistic statistic);

std::string ResultsTableText(const MultiwayResults& results);
std::string ExtremesTableText(const MultiwayResults& results);
std::string SummaryText(const MultiwayResults& results);

// The level of the summary's threshold, 1 / kLevelDenominator: 5 %.
constexpr int kLevelDenominator = 20;

}  // namespace veltro::multiway

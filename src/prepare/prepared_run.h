// Everything the run folder is written from, once the inputs are read and
// checked: the samples and kept markers with their genotypes and cM, the
// ancestry estimates lined up with them, the analysis settings, and the log.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "prepare/ancestry_files.h"
#include "prepare/input_data.h"
#include "prepare/marker_selection.h"
#include "regression/traits_table.h"

namespace veltro::prepare {

// Per marker, the alleles (kAllele1, kAllele2) in the order of their first
// appearance (samples in order, copy 0 before copy 1), and missing copies.
struct LocusTally {
  std::array<std::uint8_t, 2> order{kNoAllele, kNoAllele};
  int observed = 0;  // alleles seen: 0, 1 or 2
  long long missingCopies = 0;
};

struct Tallies {
  std::vector<LocusTally> loci;
  std::vector<long long> sampleMissingCopies;
};

struct PreparedRun {
  InputData data;                 // markers in map order, cm set
  std::vector<PopulationValues> q;      // per sample: proportion of each population, in the run's order
  std::vector<PopulationValues> p;      // per kept marker: allele-2 frequency in each population, in that order
  std::vector<std::string> labels;        // per sample, at most 11 characters
  std::vector<std::string> markerNames;  // per marker, at most 14 characters
  Tallies tallies;                // of data
  MarkerSelection selection;      // how data's markers were chosen from the input's
  double generations = 0.0;
  int mcreps = 100;
  int extremes = 100;
  std::string log;                // prepare.log
  bool regression = false;        // traits.tsv is written
  bool binaryGenotypes = false;  // the binary genotype file is written beside the data file
  TraitsTable traits;             // its rows: the samples in order
  std::vector<int> qColumns;     // per population of the run: its .Q/.P column, from 0

  size_t Populations() const { return qColumns.size(); }
};

// The names in the run folder.
inline constexpr const char* kDataFileName = "genotypes";
inline constexpr const char* kResultsFileName = "genotypes_f";
inline constexpr const char* kOutputStem = "output";
inline constexpr const char* kTraitsFileName = "traits.tsv";

// Labels of the data file: the sample IDs when all are distinct, not ".",
// at most 11 characters long and fields the data file can carry (no blank
// or control character: DataFieldProblem), else "i1", "i2", ... in sample
// order. WhySamplesNumbered says which ID stood in the way ("" when none).
std::vector<std::string> SampleLabels(const std::vector<Sample>& samples);
std::string WhySamplesNumbered(const std::vector<Sample>& samples);

// Marker names of the data file: the unique IDs (AssignUniqueIds) under the
// same rules, at most 14 characters long, else "m1", "m2", ... in map order.
std::vector<std::string> MarkerNames(const std::vector<Marker>& markers);
std::string WhyMarkersNumbered(const std::vector<Marker>& markers);

}  // namespace veltro::prepare

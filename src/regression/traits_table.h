// traits.tsv of a run folder: the trait and covariates of the locus
// regression, one row per individual of the data file, in its order.
//   # veltro traits: trait NAME quantitative|binary
//   label<TAB>IID<TAB>NAME[<TAB>COVARIATE ...]
//   i1<TAB>S1<TAB>1.25<TAB>0.3 ...
// label is the data file's label of the individual, IID the sample's ID; a
// binary trait is written 1 (case) or 0 (control); NA marks a missing value.
// Values are written with the fewest digits that read back exactly.
#pragma once

#include <istream>
#include <string>
#include <vector>

#include "regression/locus_fit.h"

namespace veltro {

struct TraitsTable {
  TraitKind kind = TraitKind::kQuantitative;
  std::string traitName;
  std::vector<std::string> covariateNames;
  std::vector<std::string> labels, sampleIds;  // per individual
  std::vector<double> trait;                   // per individual; NaN: missing
  std::vector<std::vector<double>> covariates; // per individual, one per name; NaN: missing
};

// The text of the file.
std::string FormatTraitsTable(const TraitsTable& table);

// Reads the file from in; name is used in messages. Returns "" or a message
// naming the file, the line, what was expected and what was found.
std::string ReadTraitsTable(std::istream& in, const std::string& name, TraitsTable& table);

// ReadTraitsTable of the file at path (the name in messages); a file that
// cannot be opened gives "Cannot open the traits file \"PATH\" of --regression.".
std::string ReadTraitsFile(const std::string& path, TraitsTable& table);

// The name of a trait kind as the file and the logs write it.
const char* TraitKindName(TraitKind kind);

}  // namespace veltro

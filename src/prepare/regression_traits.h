// The trait and covariates of the locus regression, read for traits.tsv.
// A trait column holds numbers, with "NA" or -9 missing. Its coding:
//   case/control  every value 2, 1 or 0 (0 missing), with a 2 or without a 0:
//                 PLINK's 2 case, 1 control;
//   0/1           every value 0 or 1: 1 case, 0 control;
//   quantitative  any other numbers.
// Covariate columns hold numbers with "NA" missing (-9 is a number there);
// text categories are refused.
#pragma once

#include <string>
#include <vector>

#include "prepare/input_data.h"
#include "regression/traits_table.h"

namespace veltro::prepare {

enum class TraitCoding { kCaseControl, kZeroOne, kQuantitative, kNotNumbers };

// The coding of a trait column (texts per sample, "NA" for one not listed);
// kNotNumbers when a value is neither a number nor "NA".
TraitCoding DetectTraitCoding(const std::vector<std::string>& texts);

struct RegressionInputs {
  std::string phenoFile, phenoName;  // the trait: its file and column ("" the first after the IDs)
  std::string trait;                   // "quantitative", "binary" or "" (detected)
  std::string covarFile;               // "" none
  std::vector<std::string> covarNames;  // empty: every column of covarFile
  bool familyIds = false;              // the genotypes give FIDs
};

// The table for traits.tsv (labels left empty, for the caller to fill in
// data-file order) and each sample's data-file phenotype: a binary trait's
// case or control, neither where it is missing; for a quantitative trait
// case wherever it is known (so that the genome scan analyses the sample),
// else neither. Appends its lines for prepare.log to log, and to warnings
// a line "Warning: ..." for each file that lists fewer than half of the
// samples (SampleMatcher::MismatchNote). Throws PrepareError naming the
// file and the line for a value that is not a number, a binary trait with
// values other than its codes, and a reader's refusal (ReadSampleColumns).
TraitsTable ReadRegressionTraits(const RegressionInputs& inputs, std::vector<Sample>& samples,
                                 std::vector<std::string>& log, std::vector<std::string>& warnings);

// The names of a comma-separated list ("A,B,C") given to option; throws
// PrepareError for an empty name.
std::vector<std::string> SplitNames(const std::string& option, const std::string& list);

}  // namespace veltro::prepare

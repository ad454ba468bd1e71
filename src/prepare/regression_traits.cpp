/*
 * Turns the phenotype file and the optional covariate file into the regression's table, and sets
 * each sample's case/control status to match. The trait column is read first, its coding is
 * settled from the column as a whole, and each text is then converted under that coding.
 * Covariates follow, and the last pass counts the samples complete in both. Row n of the columns
 * read, of the table and of samples is the same sample throughout, so samples must not be
 * reordered in between. Missing values travel as NaN, and refusals are thrown with the place of
 * the offending line.
 */
#include "prepare/regression_traits.h"

#include <cmath>
#include <limits>
#include <sstream>

#include "prepare/prepare_error.h"
#include "prepare/sample_id_table.h"
#include "prepare/text_table.h"

namespace veltro::prepare {
namespace {

// NaN compares unequal to everything, itself included, so a missing value has to be tested with
// std::isnan, never with ==.
constexpr double kMissing = std::numeric_limits<double>::quiet_NaN();

// The finite test turns away infinities and NaN, so a NaN in the table can come from a missing
// entry alone.
bool IsNumber(const std::string& text, double& value) { return ParseReal(text, value) && std::isfinite(value); }

// The trait value of text under coding: 0 or 1 for a binary coding, NaN
// when missing.
double TraitValue(TraitCoding coding, const std::string& text) {
  double value = 0.0;
  if (text == "NA" || !IsNumber(text, value) || value == -9.0) return kMissing;
  // PLINK's 2 becomes 1 and its 1 becomes 0, while 0 is missing here; under the 0/1 coding a 0 is
  // a control and passes through below.
  if (coding == TraitCoding::kCaseControl) return value == 0.0 ? kMissing : value - 1.0;
  return value;
}

std::string CodingText(TraitCoding coding) {
  switch (coding) {
    case TraitCoding::kCaseControl: return "binary, coded 2 case, 1 control (0, -9 and NA missing)";
    case TraitCoding::kZeroOne: return "binary, coded 1 case, 0 control (-9 and NA missing)";
    default: return "quantitative (-9 and NA missing)";
  }
}

std::string Count(long long n, const char* what) { return std::to_string(n) + " " + what; }

// A poor match between the file's IDs and the samples is only a warning; the columns are still
// returned, with "NA" for each sample not listed.
SampleColumns ReadColumns(const std::string& file, const std::vector<std::string>& names, UnnamedColumns unnamed,
                          bool familyIds, const std::vector<Sample>& samples, std::vector<std::string>& warnings) {
  std::ifstream in = OpenTextFile(file);
  SampleColumns columns = ReadSampleColumns(in, file, names, unnamed, familyIds, samples);
  if (!columns.mismatch.empty()) warnings.push_back("Warning: " + columns.mismatch);
  return columns;
}

// The coding --trait asks for, checked against the values.
TraitCoding ChosenCoding(const RegressionInputs& inputs, const SampleColumns& column) {
  std::vector<std::string> texts;
  for (const std::vector<std::string>& row : column.texts) texts.push_back(row[0]);
  const TraitCoding detected = DetectTraitCoding(texts);
  // The loop looks for the first value to blame. It finds one: a column is detected as
  // quantitative only when some value is outside 0, 1, 2 and -9, and as not numbers only when some
  // text fails to parse. The place of that sample is set, since an unlisted sample has the text
  // "NA", which is skipped.
  if (detected == TraitCoding::kNotNumbers || (inputs.trait == "binary" && detected == TraitCoding::kQuantitative)) {
    for (std::size_t n = 0; n < texts.size(); ++n) {
      double value = 0.0;
      const std::string& text = texts[n];
      if (text == "NA" || (IsNumber(text, value) && (inputs.trait != "binary" || value == 0.0 || value == 1.0 ||
                                                     value == 2.0 || value == -9.0))) {
        continue;
      }
      throw PrepareError(column.places[n] + "trait " + Quoted(text) + " is not " +
                         (inputs.trait == "binary" ? "0, 1, 2, -9 or NA (a binary trait)" : "a number or NA"));
    }
  }
  // An explicit "quantitative" overrides detection, so a column of 1s and 2s stays as measured and
  // a 0 is a value, not missing. For "binary" the detected coding still decides between 1/2 and
  // 0/1.
  if (inputs.trait == "quantitative") return TraitCoding::kQuantitative;
  return detected;
}

}  // namespace

TraitCoding DetectTraitCoding(const std::vector<std::string>& texts) {
  // The flags two and zero record whether a value was seen; zeroOne and plink start true and fall
  // at the first value outside their set. NA and -9 leave all four alone.
  bool two = false, zero = false, zeroOne = true, plink = true;
  for (const std::string& text : texts) {
    double value = 0.0;
    if (text == "NA") continue;
    if (!IsNumber(text, value)) return TraitCoding::kNotNumbers;
    if (value == -9.0) continue;
    two = two || value == 2.0;
    zero = zero || value == 0.0;
    plink = plink && (value == 0.0 || value == 1.0 || value == 2.0);
    zeroOne = zeroOne && (value == 0.0 || value == 1.0);
  }
  // Values 1 and 2 give case/control, and so do 0, 1 and 2, with 0 missing. Values 0 and 1 have a
  // zero but no two, so they fall through to 0/1. A column of 1s alone has no zero and is read as
  // all controls. A column with every value missing also ends as case/control.
  if (plink && (two || !zero)) return TraitCoding::kCaseControl;
  return zeroOne ? TraitCoding::kZeroOne : TraitCoding::kQuantitative;
}

TraitsTable ReadRegressionTraits(const RegressionInputs& inputs, std::vector<Sample>& samples,
                                 std::vector<std::string>& log, std::vector<std::string>& warnings) {
  const std::vector<std::string> traitNames =
      inputs.phenoName.empty() ? std::vector<std::string>{} : std::vector<std::string>{inputs.phenoName};
  const SampleColumns trait =
      ReadColumns(inputs.phenoFile, traitNames, UnnamedColumns::kFirst, inputs.familyIds, samples, warnings);
  const TraitCoding coding = ChosenCoding(inputs, trait);
  TraitsTable table;
  table.kind = coding == TraitCoding::kQuantitative ? TraitKind::kQuantitative : TraitKind::kBinary;
  // With no name given, kFirst reads one column, so the trait is column 0 either way and its name
  // comes from the header.
  table.traitName = trait.names[0];
  long long missingTrait = 0;
  for (std::size_t n = 0; n < samples.size(); ++n) {
    const double value = TraitValue(coding, trait.texts[n][0]);
    missingTrait += std::isnan(value);
    table.sampleIds.push_back(samples[n].sampleId);
    table.trait.push_back(value);
    if (std::isnan(value)) {
      samples[n].phenotype = kNeither;
    } else {
      // The exact comparison holds because a binary value is by now exactly 0 or 1. A quantitative
      // value makes a case whatever its size, 0 included.
      samples[n].phenotype = table.kind == TraitKind::kQuantitative || value == 1.0 ? kCase : kControl;
    }
  }
  log.push_back("Trait: " + inputs.phenoFile + ", column " + table.traitName + ", " + CodingText(coding) +
                (inputs.trait.empty() ? " (detected from the values)" : " (--trait)") + "; " +
                Count(missingTrait, "samples without a value (missing or not listed)"));
  if (table.kind == TraitKind::kQuantitative) {
    log.push_back("Data file: every sample with a trait value is a case (phenotype 1), so that the scan analyses it");
  }
  // Each sample gets a row even without a covariate file, so the count of complete samples below
  // can index the rows in both cases.
  table.covariates.assign(samples.size(), {});
  if (inputs.covarFile.empty()) {
    log.push_back("Covariates: none besides the global ancestry proportion");
  } else {
    const SampleColumns covariates =
        ReadColumns(inputs.covarFile, inputs.covarNames, UnnamedColumns::kEvery, inputs.familyIds, samples, warnings);
    table.covariateNames = covariates.names;
    long long missingCovariate = 0;
    for (std::size_t n = 0; n < samples.size(); ++n) {
      bool missing = false;
      for (std::size_t c = 0; c < covariates.names.size(); ++c) {
        const std::string& text = covariates.texts[n][c];
        // Text "NA" skips the parse and leaves the NaN in place; unlike in the trait column, -9 is
        // kept as a number.
        double value = kMissing;
        if (text != "NA" && !IsNumber(text, value)) {
          throw PrepareError(covariates.places[n] + "covariate " + covariates.names[c] + " is " + Quoted(text) +
                             ", expected a number or NA");
        }
        missing = missing || std::isnan(value);
        table.covariates[n].push_back(value);
      }
      // Counts samples, not values: a sample lacking three covariates adds one.
      missingCovariate += missing;
    }
    std::string names;
    for (const std::string& name : covariates.names) names += (names.empty() ? "" : ",") + name;
    log.push_back("Covariates: " + inputs.covarFile + ", columns " + names + "; " +
                  Count(missingCovariate, "samples with a covariate missing (or not listed)"));
  }
  // A sample enters the regression only when its trait and each of its covariates are known; with
  // no covariates the trait alone decides.
  long long complete = 0;
  for (std::size_t n = 0; n < samples.size(); ++n) {
    bool known = !std::isnan(table.trait[n]);
    for (double value : table.covariates[n]) known = known && !std::isnan(value);
    complete += known;
  }
  log.push_back("Regression: traits.tsv; " + Count(complete, "samples with the trait and every covariate") + ", " +
                Count(static_cast<long long>(samples.size()) - complete,
                      "left out of the regression (a missing trait or covariate)"));
  return table;
}

std::vector<std::string> SplitNames(const std::string& option, const std::string& list) {
  std::vector<std::string> names;
  std::istringstream in(list);
  std::string name;
  while (std::getline(in, name, ',')) {
    if (name.empty()) throw PrepareError("option --" + option + " needs names separated by commas, not " + Quoted(list));
    names.push_back(name);
  }
  // std::getline gives no empty last piece for "A,B,", so the trailing comma is tested here, while
  // "A,,B" is caught in the loop. An empty list leaves names empty, and testing that first keeps
  // back() from being called on an empty string.
  if (names.empty() || list.back() == ',') {
    throw PrepareError("option --" + option + " needs names separated by commas, not " + Quoted(list));
  }
  return names;
}

}  // namespace veltro::prepare

/*
 * Selects the individuals for the locus regression and assembles their trait vector and covariate
 * matrix. Three numberings are in play: the place in the data file, the place among the scanned
 * individuals, and the row of the model, which holds scanned individuals with complete data.
 * MatchRegressionMembers produces the link from the last to the second, ScannedMembers the link
 * from the second to the first, and BuildGenomeRegression follows both before it calls
 * FitCovariateModel.
 */
#include "regression/regression_members.h"

#include <cmath>
#include <cstddef>

namespace veltro {
namespace {

// Phenotype 1 is scanned under either test, phenotype 0 only when WHICHTEST is 2, and other
// phenotypes not at all.
bool IsScanned(const Settings& s, const IndividualInfo& individual) {
  return individual.phenotype == 1 || (individual.phenotype == 0 && s.WHICHTEST == 2);
}

bool Complete(const TraitsTable& table, std::size_t n) {
  if (std::isnan(table.trait[n])) return false;
  for (double value : table.covariates[n]) {
    if (std::isnan(value)) return false;
  }
  return true;
}

}  // namespace

std::vector<int> ScannedMembers(const Settings& s, const InputData& data) {
  std::vector<int> members;
  for (std::size_t n = 0; n < data.Individuals.size(); ++n) {
    if (IsScanned(s, data.Individuals[n])) members.push_back(static_cast<int>(n));
  }
  return members;
}

std::string MatchRegressionMembers(const Settings& s, const std::vector<IndividualInfo>& individuals,
                                   const TraitsTable& table, const std::string& name, std::vector<std::size_t>& rows) {
  // The table is indexed by data file place below, so equal counts must be established first.
  if (table.labels.size() != individuals.size()) {
    return name + ": " + std::to_string(table.labels.size()) + " individuals, but the data file has " +
           std::to_string(individuals.size());
  }
  rows.clear();
  std::size_t m = 0;
  for (std::size_t n = 0; n < individuals.size(); ++n) {
    if (!IsScanned(s, individuals[n])) continue;
    if (table.labels[n] != individuals[n].label) {
      return name + " line " + std::to_string(n + 3) + ": label \"" + table.labels[n] + "\", but individual " +
             std::to_string(n + 1) + " of the data file is \"" + individuals[n].label + "\"";
    }
    if (Complete(table, n)) rows.push_back(m);
    // m advances for incomplete individuals too, since rows holds places among the scanned. If
    // individuals 0, 2 and 3 are scanned and 2 is incomplete, rows becomes {0, 2}.
    ++m;
  }
  return "";
}

std::string BuildGenomeRegression(const Settings& s, const InputData& data, const Estimates& estimates,
                                  const TraitsTable& table, const std::string& name, GenomeRegression& regression) {
  return BuildGenomeRegression(s, data, estimates, table, name, {0}, regression);
}

std::string BuildGenomeRegression(const Settings& s, const InputData& data, const Estimates& estimates,
                                  const TraitsTable& table, const std::string& name,
                                  const std::vector<int>& proportions, GenomeRegression& regression) {
  regression = GenomeRegression{};
  const std::string unmatched = MatchRegressionMembers(s, data.Individuals, table, name, regression.rows);
  if (!unmatched.empty()) return unmatched;
  const std::vector<int> scanned = ScannedMembers(s, data);
  const Eigen::Index members = static_cast<Eigen::Index>(regression.rows.size());
  // Column 0 is the intercept and the proportions follow, so the table's covariates start at
  // column 2 when one proportion is listed.
  const Eigen::Index first = static_cast<Eigen::Index>(1 + proportions.size());
  const Eigen::Index k = first + static_cast<Eigen::Index>(table.covariateNames.size());
  regression.model.kind = table.kind;
  regression.model.trait.resize(members);
  regression.model.covariates.resize(members, k);
  for (Eigen::Index i = 0; i < members; ++i) {
    const std::size_t n = static_cast<std::size_t>(scanned[regression.rows[static_cast<std::size_t>(i)]]);
    regression.model.trait[i] = table.trait[n];
    regression.model.covariates(i, 0) = 1.0;
    for (std::size_t j = 0; j < proportions.size(); ++j) {
      // Q is a flat array with MAXPOPS consecutive values per individual, addressed by the data
      // file place n and not by the model row i.
      regression.model.covariates(i, static_cast<Eigen::Index>(1 + j)) =
          estimates.Q[n * static_cast<std::size_t>(s.MAXPOPS) + static_cast<std::size_t>(proportions[j])];
    }
    for (std::size_t c = 0; c < table.covariateNames.size(); ++c) {
      regression.model.covariates(i, first + static_cast<Eigen::Index>(c)) = table.covariates[n][c];
    }
  }
  const std::string problem = FitCovariateModel(regression.model, regression.fit);
  return problem.empty() ? "" : name + ": " + problem;
}

}  // namespace veltro

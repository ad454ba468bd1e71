/*
 * Fits one regression model per ancestral population and scans the genome with each.
 * LoadPopulationRegression reads the traits and builds the models, ScanPopulationRegression then
 * turns the kept ancestries into dosages and fills one scan per model, and the two text functions
 * format those scans. All of them share the PopulationRegression, whose models and scans are both
 * indexed by population, so the calls have to come in that order.
 */
#include "multiway_cmd/population_regression.h"

#include <cmath>
#include <cstdio>

#include "regression/number_or_na.h"
#include "regression/regression_members.h"

namespace veltro::multiway {
namespace {

std::size_t At(int index) { return static_cast<std::size_t>(index); }

// Every population's dosage of k, member by member in the order of
// ScannedMembers, NUMLOCI values each.
std::vector<float> PopulationDosages(const Settings& s, const InputData& data, const std::vector<float>& caseKept,
                                     const std::vector<float>& controlKept) {
  const std::size_t loci = At(s.NUMLOCI);
  std::vector<float> dosage;
  // The kept values lie in two separate arrays, cases and controls, while ScannedMembers may mix
  // the two. Each counter advances only when a member of its own group comes up, so the rows stay
  // matched as long as both arrays follow the order of ScannedMembers.
  std::size_t nextCase = 0, nextControl = 0;
  for (int n : ScannedMembers(s, data)) {
    const bool isCase = data.Individuals[At(n)].phenotype == 1;
    const float* kept = isCase ? caseKept.data() + loci * nextCase++ : controlKept.data() + loci * nextControl++;
    // The kept value is a mean over copies, so LINES times it is the sum: with LINES = 2, a mean
    // of 0.45 becomes a dosage of 0.9.
    for (std::size_t l = 0; l < loci; ++l) dosage.push_back(static_cast<float>(s.LINES) * kept[l]);
  }
  return dosage;
}

}  // namespace

std::string LoadPopulationRegression(const Settings& s, const InputData& data, const Estimates& estimates,
                                     const std::string& path, PopulationRegression& regression) {
  TraitsTable table;
  std::string problem = ReadTraitsFile(path, table);
  // An unreadable file returns before the reset below, so regression keeps what it held; a failure
  // in a later model leaves it partly filled.
  if (!problem.empty()) return problem;
  regression = PopulationRegression{};
  regression.traitName = table.traitName;
  regression.kind = table.kind;
  regression.covariateNames = table.covariateNames;
  for (int k = 0; k < s.MAXPOPS; ++k) {
    // The populations whose global proportions become covariates: for K = 3 and k = 1 these are 0
    // and 2.
    std::vector<int> others;
    for (int j = 0; j < s.MAXPOPS; ++j) {
      if (j != k) others.push_back(j);
    }
    GenomeRegression model;
    problem = BuildGenomeRegression(s, data, estimates, table, path, others, model);
    if (!problem.empty()) return problem + " (the model of population " + std::to_string(k + 1) + ")";
    regression.models.push_back(std::move(model));
  }
  return "";
}

void ScanPopulationRegression(const Settings& s, const InputData& data, const std::vector<std::vector<float>>& caseKept,
                              const std::vector<std::vector<float>>& controlKept, int threads,
                              PopulationRegression& regression) {
  // Clearing first lets a repeated scan replace the earlier one instead of appending to it.
  regression.scans.clear();
  for (std::size_t k = 0; k < regression.models.size(); ++k) {
    // Built anew for each k and freed before the next, so only one population's dosages are held
    // at a time.
    const std::vector<float> dosage = PopulationDosages(s, data, caseKept[k], controlKept[k]);
    regression.scans.push_back(ScanGenome(regression.models[k], dosage, s.NUMLOCI, threads));
  }
}

std::string RegressionTableText(const PopulationRegression& r, const std::vector<std::string>& markers) {
  std::string text = "population\tlocus\tmarker\tregression_beta\tregression_se\tregression_p\n";
  for (std::size_t k = 0; k < r.scans.size(); ++k) {
    const RegressionScan& scan = r.scans[k];
    for (std::size_t l = 0; l < scan.p.size(); ++l) {
      text += std::to_string(k + 1) + "\t" + std::to_string(l + 1) + "\t" + markers[l] + "\t" + NumberOrNA(scan.beta[l]) +
              "\t" + NumberOrNA(scan.se[l]) + "\t" + NumberOrNA(scan.p[l]) + "\n";
    }
  }
  return text;
}

std::string RegressionSummaryText(const PopulationRegression& r, const std::vector<std::string>& markers) {
  const std::size_t members = r.models.empty() ? 0 : r.models.front().rows.size();
  // Bonferroni over every test made: 3 populations and 1000 loci give 0.05 / 3000, about 1.67e-5.
  // The count comes from the scans, so they must be filled first.
  const double threshold = 0.05 / static_cast<double>(r.scans.size() * markers.size());
  char line[512];
  std::snprintf(line, sizeof line,
                "\nRegression of %s (%s trait) on each population's local dosage: %zu members, covariates the\n"
                "other populations' global proportions",
                r.traitName.c_str(), TraitKindName(r.kind), members);
  std::string text = line;
  // Appended to the string directly, so the number of covariates is not bound by the size of line.
  for (const std::string& name : r.covariateNames) text += ", " + name;
  std::snprintf(line, sizeof line, ". Threshold p < %.3g (5 %% over %zu populations and %zu loci).\n", threshold,
                r.scans.size(), markers.size());
  text += line;
  for (std::size_t k = 0; k < r.scans.size(); ++k) {
    const RegressionScan& scan = r.scans[k];
    // One past the last locus stands for none found yet.
    std::size_t best = scan.p.size();
    for (std::size_t l = 0; l < scan.p.size(); ++l) {
      // A NaN p-value is skipped, since no comparison with it could ever replace it once chosen;
      // on a tie the earlier locus stays.
      if (!std::isnan(scan.p[l]) && (best == scan.p.size() || scan.p[l] < scan.p[best])) best = l;
    }
    if (best == scan.p.size()) {
      std::snprintf(line, sizeof line, "  population %zu: no locus gives an estimate\n", k + 1);
    } else {
      std::snprintf(line, sizeof line, "  population %zu: strongest locus %zu (%s), beta %.4g, se %.4g, p %.3g: %s\n",
                    k + 1, best + 1, markers[best].c_str(), scan.beta[best], scan.se[best], scan.p[best],
                    scan.p[best] < threshold ? "significant" : "not significant");
    }
    text += line;
  }
  return text;
}

}  // namespace veltro::multiway

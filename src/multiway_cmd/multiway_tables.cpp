#include "multiway_cmd/multiway_tables.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "report/significance.h"
#include "resampling/statistics.h"

namespace veltro::multiway {
namespace {

// The shortest text that reads back as the same double.
std::string Number(double value) {
  if (!std::isfinite(value)) return "NA";
  char text[64];
  const std::to_chars_result written = std::to_chars(text, text + sizeof text, value);
  return std::string(text, written.ptr);
}

std::string Value(const PopulationSeries& series, std::size_t at) { return at < series.size() ? Number(series[at]) : "NA"; }

// Per null data set, the largest |statistic| over every population: the
// null distribution of the largest of the K populations' genome-wide largest.
std::vector<double> JointExtremes(const std::vector<double>& table, int populations) {
  std::vector<double> maxima;
  for (std::size_t at = 0; at < table.size(); at += static_cast<std::size_t>(populations)) {
    double largest = 0.0;
    for (int k = 0; k < populations; ++k) largest = std::max(largest, std::fabs(table[at + static_cast<std::size_t>(k)]));
    maxima.push_back(largest);
  }
  return maxima;
}

// One statistic's line: its strongest locus, z and corrected genome-wide p,
// against the threshold.
std::string StatisticLine(const MultiwayResults& r, const char* name, const PopulationSeries& tests, int k,
                          const std::vector<double>* extremes) {
  const auto begin = tests.begin() + static_cast<std::ptrdiff_t>(std::int64_t{k} * r.loci);
  const std::vector<double> series(begin, begin + r.loci);
  const double z = FindAbsMax(series, r.loci);
  const auto strongest = std::find(series.begin(), series.end(), z);
  char line[512];
  if (strongest == series.end() || !std::isfinite(z)) {
    std::snprintf(line, sizeof line, "  %-13s no finite statistic\n", name);
    return line;
  }
  const std::size_t l = static_cast<std::size_t>(strongest - series.begin());
  std::string text;
  std::snprintf(line, sizeof line, "  %-13s strongest locus %zu (%s), z %.3f", name, l + 1, r.markers[l].c_str(), z);
  text = line;
  if (extremes == nullptr || extremes->empty()) return text + "; no null extremes\n";
  const double p = GenomeWideP(z, *extremes);
  const double threshold = GenomeWideThreshold(*extremes, kLevelDenominator);
  if (std::isnan(threshold)) {
    std::snprintf(line, sizeof line, "; genome-wide p %.4f; %zu null data sets reach no threshold at 5 %% (%d or "
                  "more are needed)\n", p, extremes->size(), kLevelDenominator - 1);
  } else {
    std::snprintf(line, sizeof line, "; genome-wide p %.4f; threshold %.3f: %s\n", p, threshold,
                  std::fabs(z) > threshold ? "significant" : "not significant");
  }
  return text + line;
}

}  // namespace

std::string ResultsTableText(const MultiwayResults& r) {
  std::string text = "population\tlocus\tmarker\tcase_ancestry\tcontrol_ancestry\tcases_z\tcontrols_z\tcasecontrol_z\n";
  for (int k = 0; k < r.populations; ++k) {
    for (int l = 0; l < r.loci; ++l) {
      const std::size_t at = static_cast<std::size_t>(std::int64_t{k} * r.loci + l);
      text += std::to_string(k + 1) + "\t" + std::to_string(l + 1) + "\t" + r.markers[static_cast<std::size_t>(l)] +
              "\t" + Value(r.caseAncestry, at) + "\t" + Value(r.controlAncestry, at) + "\t" +
              Value(r.tests.cases, at) + "\t" + Value(r.tests.controls, at) + "\t" + Value(r.tests.caseControl, at) +
              "\n";
    }
  }
  return text;
}

std::string ExtremesTableText(const MultiwayResults& r) {
  std::string text = "dataset";
  for (int k = 1; k <= r.populations; ++k) text += "\tcases_" + std::to_string(k);
  if (r.both) {
    for (int k = 1; k <= r.populations; ++k) text += "\tcasecontrol_" + std::to_string(k);
  }
  text += "\n";
  for (int d = 0; d < r.extremeSets; ++d) {
    text += std::to_string(d + 1);
    for (const std::vector<double>* table : {&r.extremes.cases, &r.extremes.caseControl}) {
      if (table->empty()) continue;
      for (int k = 0; k < r.populations; ++k) {
        text += "\t" + Number((*table)[static_cast<std::size_t>(std::int64_t{d} * r.populations + k)]);
      }
    }
    text += "\n";
  }
  return text;
}

std::string SummaryText(const MultiwayResults& r) {
  char line[512];
  std::snprintf(line, sizeof line,
                "veltro multiway: %d ancestral populations, %d cases, %d controls, %d loci, %d null data sets.\n"
                "Genome-wide threshold at 5 %% for testing %d populations: of each statistic, on the largest\n"
                "|z| over all %d populations in each null data set; genome-wide p-values likewise.\n",
                r.populations, r.cases, r.controls, r.loci, r.extremeSets, r.populations, r.populations);
  std::string text = line;
  const std::vector<double> caseExtremes = JointExtremes(r.extremes.cases, r.populations);
  const std::vector<double> caseControlExtremes = JointExtremes(r.extremes.caseControl, r.populations);
  for (int k = 0; k < r.populations; ++k) {
    std::snprintf(line, sizeof line, "\nPopulation %d: mean proportion %.4f in cases", k + 1,
                  r.caseProportion[static_cast<std::size_t>(k)]);
    text += line;
    if (r.both) {
      std::snprintf(line, sizeof line, ", %.4f in controls", r.controlProportion[static_cast<std::size_t>(k)]);
      text += line;
    }
    text += "\n";
    text += StatisticLine(r, "cases-only", r.tests.cases, k, &caseExtremes);
    if (!r.both) continue;
    text += StatisticLine(r, "control-only", r.tests.controls, k, nullptr);
    text += StatisticLine(r, "case-control", r.tests.caseControl, k, &caseControlExtremes);
  }
  return text;
}

}  // namespace veltro::multiway

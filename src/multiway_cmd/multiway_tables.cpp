/*
 * Formats finished results as text: a table per locus and population, a table of null extremes,
 * and the summary. The test series are laid out population by population, but the extremes data
 * set by data set, and the index arithmetic differs accordingly. For the summary, JointExtremes
 * first reduces each null data set to one maximum over the populations; the headline and the lines
 * per population then judge their strongest z against those same maxima. Permutation results skip
 * that step, as they bring their own p-values.
 */
#include "multiway_cmd/multiway_tables.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "multiway_cmd/multiway_calibration.h"
#include "report/significance.h"
#include "resampling/statistics.h"

namespace veltro::multiway {
namespace {

// The shortest text that reads back as the same double.
std::string Number(double value) {
  // NaN and both infinities become NA. to_chars writes no terminating zero, so the string is cut
  // at the pointer it returns.
  if (!std::isfinite(value)) return "NA";
  char text[64];
  const std::to_chars_result written = std::to_chars(text, text + sizeof text, value);
  return std::string(text, written.ptr);
}

// An index past the end gives NA, so a series that is empty in this run, such as one of the
// controls, still fills its column.
std::string Value(const PopulationSeries& series, std::size_t at) { return at < series.size() ? Number(series[at]) : "NA"; }

// One statistic's line: its strongest locus, z and corrected genome-wide p,
// against the threshold.
std::string StatisticLine(const MultiwayResults& r, const char* name, const PopulationSeries& tests, int k,
                          const std::vector<double>* extremes) {
  const auto begin = tests.begin() + static_cast<std::ptrdiff_t>(std::int64_t{k} * r.loci);
  const std::vector<double> series(begin, begin + r.loci);
  const double z = FindAbsMax(series, r.loci);
  // The locus is found by looking for z itself among the values, so the first locus holding
  // exactly that value is reported. A NaN equals nothing and ends the search at end(), which the
  // next test catches.
  const auto strongest = std::find(series.begin(), series.end(), z);
  char line[512];
  if (strongest == series.end() || !std::isfinite(z)) {
    std::snprintf(line, sizeof line, "  %-13s no finite statistic\n", name);
    return line;
  }
  const std::size_t l = static_cast<std::size_t>(strongest - series.begin());
  std::string text;
  std::snprintf(line, sizeof line, "  %-13s strongest locus %zu (%s), z %.3f", name, l + 1, r.markers[l].c_str(), z);
  // The buffer is used again for the second half of the line, so the first half has to be copied
  // out here.
  text = line;
  // Control-only passes a null pointer, as it has no null extremes; an empty table is treated
  // alike. Either way the line ends without a p-value or a verdict.
  if (extremes == nullptr || extremes->empty()) return text + "; no null extremes\n";
  const double p = GenomeWideP(z, *extremes);
  const double threshold = GenomeWideThreshold(*extremes, kLevelDenominator);
  // NaN is how a missing threshold shows here. It needs its own branch, because a comparison with
  // NaN is false and would print "not significant" as if a test had been made.
  if (std::isnan(threshold)) {
    std::snprintf(line, sizeof line, "; genome-wide p %.4f; %zu null data sets reach no threshold at 5 %% (%d or "
                  "more are needed)\n", p, extremes->size(), kLevelDenominator - 1);
  } else {
    // The verdict compares z with the threshold strictly, so a z exactly on it is not significant.
    std::snprintf(line, sizeof line, "; genome-wide p %.4f; threshold %.3f: %s\n", p, threshold,
                  std::fabs(z) > threshold ? "significant" : "not significant");
  }
  return text + line;
}

// Where population k's permutation statistic is strongest, or the end.
std::size_t StrongestPermutationLocus(const PermutationResult& p) {
  // The size of z serves as "none found yet" and is also what is returned when no value is finite.
  // Callers must compare with it before indexing. The strict comparison keeps the first of equal
  // loci.
  std::size_t strongest = p.z.size();
  for (std::size_t l = 0; l < p.z.size(); ++l) {
    if (!std::isfinite(p.z[l])) continue;
    if (strongest == p.z.size() || std::fabs(p.z[l]) > std::fabs(p.z[strongest])) strongest = l;
  }
  return strongest;
}

// The permutation statistic's strongest locus of one population, with its
// genome-wide p-value (joint over the populations) and verdict at 5 %.
std::string PermutationLine(const MultiwayResults& r, int k, bool namePopulation) {
  const PermutationResult& p = r.permutation[static_cast<std::size_t>(k)];
  const std::size_t l = StrongestPermutationLocus(p);
  char line[512];
  if (l == p.z.size()) {
    std::snprintf(line, sizeof line, "  %-13s no finite statistic\n", "permutation");
    return line;
  }
  const std::string where = namePopulation ? "population " + std::to_string(k + 1) + ", " : "";
  const double genomeP = p.genomeP[l];
  // The verdict comes from the p-value, not from a threshold: it is significant when genomeP is at
  // most 1 / kLevelDenominator, the boundary included.
  std::snprintf(line, sizeof line, "  %-13s strongest %slocus %zu (%s), z %.3f; genome-wide p %.4f over %d "
                "labellings: %s\n", "permutation", where.c_str(), l + 1, r.markers[l].c_str(), p.z[l], genomeP,
                r.permutations, genomeP * kLevelDenominator <= 1.0 ? "significant" : "not significant");
  return line;
}

// The population whose permutation statistic is strongest: its genome-wide
// p-value is the smallest, since all come from the same labellings' maxima.
int StrongestPermutationPopulation(const MultiwayResults& r) {
  int best = 0;
  // Starting below zero lets a population whose strongest z is 0 still count. If no population has
  // a finite value, population 0 is returned, and its line then says that there is no finite
  // statistic.
  double largest = -1.0;
  for (int k = 0; k < r.populations; ++k) {
    const PermutationResult& p = r.permutation[static_cast<std::size_t>(k)];
    const std::size_t l = StrongestPermutationLocus(p);
    if (l < p.z.size() && std::fabs(p.z[l]) > largest) {
      largest = std::fabs(p.z[l]);
      best = k;
    }
  }
  return best;
}

// The population whose bootstrap statistic is strongest: the joint null
// extremes make its genome-wide p-value the smallest.
int StrongestPopulation(const MultiwayResults& r, const PopulationSeries& tests) {
  int best = 0;
  double largest = -1.0;
  for (int k = 0; k < r.populations; ++k) {
    const auto begin = tests.begin() + static_cast<std::ptrdiff_t>(std::int64_t{k} * r.loci);
    // The series is cut out for each population because FindAbsMax is given a single population's
    // loci. The sign is dropped here, as only the size decides between populations; equal sizes
    // keep the lower population number.
    const double z = std::fabs(FindAbsMax(std::vector<double>(begin, begin + r.loci), r.loci));
    if (std::isfinite(z) && z > largest) {
      largest = z;
      best = k;
    }
  }
  return best;
}

// A headlined statistic's line: its strongest population and locus.
std::string HeadlineLine(const MultiwayResults& r, const StatisticCalibration& c,
                         const std::vector<double>& caseExtremes, const std::vector<double>& caseControlExtremes) {
  // Permutation names its population within its line, hence the true. The bootstrap lines have no
  // room for it in StatisticLine, so a heading line is put above them below.
  if (c.statistic == CalibratedStatistic::kPermutation) {
    return PermutationLine(r, StrongestPermutationPopulation(r), true);
  }
  const bool cases = c.statistic == CalibratedStatistic::kCasesOnly;
  const PopulationSeries& tests = cases ? r.tests.cases : r.tests.caseControl;
  const int k = StrongestPopulation(r, tests);
  return "  population " + std::to_string(k + 1) + ":\n" +
         StatisticLine(r, c.name, tests, k, cases ? &caseExtremes : &caseControlExtremes);
}

// The headline: the statistics whose measured family-wise error holds for
// runs on estimated proportions and frequencies (every real run), and why
// the others are not headlined.
std::string HeadlineText(const MultiwayResults& r, const std::vector<double>& caseExtremes,
                         const std::vector<double>& caseControlExtremes) {
  std::string headlined, others;
  // Four outcomes are possible. Well calibrated and present is headlined; well calibrated but
  // absent is listed with how to obtain it; poorly calibrated but present is listed with its error
  // and reason; poorly calibrated and absent is left out. A run without controls thus lists
  // cases-only with its error 0.180 and permutation as not in this run, and does not mention
  // case-control.
  for (const StatisticCalibration& c : kCalibration) {
    char line[512];
    if (IsHeadlined(c) && Exists(r, c.statistic)) {
      headlined += HeadlineLine(r, c, caseExtremes, caseControlExtremes);
      continue;
    }
    if (!IsHeadlined(c) && !Exists(r, c.statistic)) continue;
    if (IsHeadlined(c)) {
      std::snprintf(line, sizeof line, "  %-13s not in this run: %s\n", c.name, c.absent);
    } else {
      // The text before the colon is followed by the reason, whose later lines start at column 16:
      // two spaces, the 13-wide name and one space. A change to this width needs the indents in
      // kCalibration changed too.
      std::snprintf(line, sizeof line, "  %-13s family-wise error %.3f (se %.3f): %s\n", c.name, c.error,
                    c.standardError, c.reason);
    }
    others += line;
  }
  std::string text =
      "\nHeadline: the statistics whose family-wise error at 5 % stayed within 2 % of it in simulated three-way\n"
      "cohorts with estimated proportions and frequencies (sd 0.02), as every run's are (docs/statistics.md):\n";
  text += headlined.empty() ? "  none\n" : headlined;
  text += "Not headlined:\n" + others;
  return text + "\nEvery statistic by population (those not headlined for inspection only):\n";
}

}  // namespace

// With 3 populations, the table 1.2, -3.4, 0.5, 2.0, 0.1, -1.9 gives the maxima 3.4 and 2.0. The
// table's size must be a multiple of populations, which must be positive. A NaN never replaces the
// largest value so far, so a data set of nothing but NaN yields 0. An empty table gives an empty
// result.
std::vector<double> JointExtremes(const std::vector<double>& table, int populations) {
  std::vector<double> maxima;
  for (std::size_t at = 0; at < table.size(); at += static_cast<std::size_t>(populations)) {
    double largest = 0.0;
    for (int k = 0; k < populations; ++k) largest = std::max(largest, std::fabs(table[at + static_cast<std::size_t>(k)]));
    maxima.push_back(largest);
  }
  return maxima;
}

// Both the headline text and the page ask here, so they agree on what the run contains. Cases-only
// is part of every run.
bool Exists(const MultiwayResults& r, CalibratedStatistic statistic) {
  switch (statistic) {
    case CalibratedStatistic::kCasesOnly: return true;
    case CalibratedStatistic::kCaseControl: return r.both;
    case CalibratedStatistic::kPermutation: return !r.permutation.empty();
  }
  return false;
}

std::string ResultsTableText(const MultiwayResults& r) {
  const bool permuted = !r.permutation.empty();
  std::string text = "population\tlocus\tmarker\tcase_ancestry\tcontrol_ancestry\tcases_z\tcontrols_z\tcasecontrol_z";
  // The three permutation columns appear in the header and in the rows under the same flag, which
  // keeps the column counts equal.
  text += permuted ? "\tpermutation_z\tpermutation_p\tpermutation_gw\n" : "\n";
  for (int k = 0; k < r.populations; ++k) {
    for (int l = 0; l < r.loci; ++l) {
      const std::size_t at = static_cast<std::size_t>(std::int64_t{k} * r.loci + l);
      text += std::to_string(k + 1) + "\t" + std::to_string(l + 1) + "\t" + r.markers[static_cast<std::size_t>(l)] +
              "\t" + Value(r.caseAncestry, at) + "\t" + Value(r.controlAncestry, at) + "\t" +
              Value(r.tests.cases, at) + "\t" + Value(r.tests.controls, at) + "\t" + Value(r.tests.caseControl, at);
      if (permuted) {
        const PermutationResult& p = r.permutation[static_cast<std::size_t>(k)];
        // Permutation results are kept per population, so they are indexed by locus alone, unlike
        // the pooled series, which use at.
        const std::size_t locus = static_cast<std::size_t>(l);
        text += "\t" + Value(p.z, locus) + "\t" + Value(p.locusP, locus) + "\t" + Value(p.genomeP, locus);
      }
      text += "\n";
    }
  }
  return text;
}

std::string ExtremesTableText(const MultiwayResults& r) {
  std::string text = "dataset";
  for (int k = 1; k <= r.populations; ++k) text += "\tcases_" + std::to_string(k);
  // The header goes by r.both while the rows go by whether the table is empty, so case-control
  // extremes must be filled exactly when r.both is set for the columns to line up.
  if (r.both) {
    for (int k = 1; k <= r.populations; ++k) text += "\tcasecontrol_" + std::to_string(k);
  }
  text += "\n";
  for (int d = 0; d < r.extremeSets; ++d) {
    text += std::to_string(d + 1);
    for (const std::vector<double>* table : {&r.extremes.cases, &r.extremes.caseControl}) {
      if (table->empty()) continue;
      for (int k = 0; k < r.populations; ++k) {
        // Here the populations of one data set lie side by side: with 3 populations, data set
        // index 4 and k = 1 give element 13.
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
  // Reduced once and handed to both the headline and the population lines, so a statistic has the
  // same p-value and threshold wherever it appears.
  const std::vector<double> caseExtremes = JointExtremes(r.extremes.cases, r.populations);
  const std::vector<double> caseControlExtremes = JointExtremes(r.extremes.caseControl, r.populations);
  std::string text = line + HeadlineText(r, caseExtremes, caseControlExtremes);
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
    // Without controls the rest of the population's lines would have no data, the permutation line
    // included, since that test shuffles labels between cases and controls.
    if (!r.both) continue;
    text += StatisticLine(r, "control-only", r.tests.controls, k, nullptr);
    text += StatisticLine(r, "case-control", r.tests.caseControl, k, &caseControlExtremes);
    if (!r.permutation.empty()) text += PermutationLine(r, k, false);
  }
  return text;
}

}  // namespace veltro::multiway

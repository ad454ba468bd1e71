#include "report/summary.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>

#include "report/regression_section.h"
#include "report/results_table.h"
#include "report/significance.h"

namespace veltro {
namespace {

constexpr double kLongestChromosomeCm = 500.0;  // no human chromosome reaches 3 Morgans
constexpr double kLowSpread = 0.67, kHighSpread = 1.5;
constexpr std::size_t kFewestLociForSpread = 50;  // below this the spread says little

std::string SeedText(const RunLog& log) {
  const std::string seed = std::to_string(log.seed);
  if (log.seedSource == "clock") return seed + " (from the clock, RANDOMIZE 1; repeat with --seed " + seed + ")";
  if (log.seedSource == "option") return seed + " (--seed)";
  return seed + " (the fixed default sequence, RANDOMIZE 0)";
}

std::string CountsText(const RunResults& results) {
  const Settings& s = results.settings;
  std::string text = "Cases " + std::to_string(results.log.cases);
  if (results.bothGroups) text += ", controls " + std::to_string(results.log.controls);
  text += "; " + std::to_string(s.NUMLOCI) + " loci on " + std::to_string(results.chromosomes) +
          (results.chromosomes == 1 ? " chromosome" : " chromosomes") + "; " + std::to_string(s.MCREPS) +
          " bootstrap replicates, " + std::to_string(s.EXTREMES) + " null data sets.\n";
  return text;
}

std::string ThresholdText(double threshold) {
  return std::isnan(threshold) ? std::string("not reachable") : "|z| > " + FormatValue("%.3f", threshold);
}

std::string ThresholdsText(const RunResults& results) {
  const int nullSets = results.settings.EXTREMES;
  if (nullSets <= 0) {
    return "Genome-wide significance: no null data sets were simulated (EXTREMES 0); set EXTREMES to 100 or more\n"
           "for genome-wide thresholds and adjusted p-values.\n";
  }
  char head[160];
  std::snprintf(head, sizeof head,
                "Genome-wide significance from %d null data sets (smallest reachable p-value %.4g):\n", nullSets,
                1.0 / (1.0 + nullSets));
  std::string text = head;
  for (const Statistic& statistic : results.statistics) {
    if (statistic.nullMaxima.empty()) continue;
    text += "  " + statistic.title + ": 5% " + ThresholdText(GenomeWideThreshold(statistic.nullMaxima, 20)) +
            ", 1% " + ThresholdText(GenomeWideThreshold(statistic.nullMaxima, 100)) + "\n";
  }
  return text;
}

std::string TopLociText(const RunResults& results) {
  const Statistic& lead = LeadStatistic(results);
  std::string text = "Top loci by the " + lead.title + " statistic:\n";
  char line[256];
  std::snprintf(line, sizeof line, "  %4s  %-14s  %-10s  %10s  %9s  %10s  %11s\n", "rank", "marker", "chromosome",
                "cM", "z", "p", "genome-wide");
  text += line;
  int rank = 0;
  for (std::size_t l : TopLoci(results, kTopLoci)) {
    const LocusPlace& place = results.loci[l];
    const double z = lead.z[l];
    std::snprintf(line, sizeof line, "  %4d  %-14s  %-10s  %10s  %9s  %10s  %11s\n", ++rank,
                  place.marker.empty() ? ("locus " + std::to_string(l + 1)).c_str() : place.marker.c_str(),
                  place.chromosome.c_str(), FormatValue("%.2f", place.positionCm).c_str(),
                  FormatValue("%.3f", z).c_str(), FormatValue("%.3g", TwoSidedNormalP(z)).c_str(),
                  FormatValue("%.3g", GenomeWideP(z, lead.nullMaxima)).c_str());
    text += line;
  }
  if (rank == 0) text += "  (no locus has a finite statistic)\n";
  return text;
}

const char* const kReading =
    "Reading the statistics: each is a locus's departure of ancestry from the group's genome-wide\n"
    "average over its bootstrap null standard deviation, close to a standard normal value under no\n"
    "association. The case-control statistic is the robust one: effects that shift both groups alike\n"
    "(selection, drift, map errors) cancel in it. The cases-only statistic is inflated by errors in\n"
    "the allele-frequency estimates of the ancestral populations; trust it only with good estimates.\n";

std::string InflationText(const RunResults& results) {
  std::string text = "Genomic inflation (median z^2 / 0.455):";
  for (const Statistic& statistic : results.statistics) {
    text += " " + statistic.title + " " + FormatValue("%.3f", GenomicInflation(statistic.z)) + ";";
  }
  text.back() = '\n';
  return text;
}

}  // namespace

std::vector<std::size_t> TopLoci(const RunResults& results, int count) {
  const Statistic& lead = LeadStatistic(results);
  std::vector<std::size_t> order;
  for (std::size_t l = 0; l < lead.z.size(); ++l) {
    if (std::isfinite(lead.z[l])) order.push_back(l);
  }
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return std::fabs(lead.z[a]) > std::fabs(lead.z[b]); });
  if (order.size() > static_cast<std::size_t>(count)) order.resize(static_cast<std::size_t>(count));
  return order;
}

std::vector<std::string> RunWarnings(const RunResults& results) {
  std::vector<std::string> warnings;
  if (results.log.cases == 0) {
    warnings.push_back("There are no cases (phenotype 1): every statistic involving them is not a number.");
  }
  if (results.bothGroups && results.log.controls == 0) {
    warnings.push_back("There are no controls (phenotype 0), yet WHICHTEST is 2: the control-only and "
                       "case-control statistics are not numbers.");
  }
  if (!results.bothGroups && results.log.controls > 0) {
    warnings.push_back("The data hold " + std::to_string(results.log.controls) +
                       " controls, but WHICHTEST is not 2: they were not analysed.");
  }
  for (const Statistic& statistic : results.statistics) {
    const double spread = RobustSpread(statistic.z);
    if (std::isnan(spread)) {
      warnings.push_back("The " + statistic.title + " statistic is a finite number at fewer than two loci.");
    } else if (statistic.z.size() >= kFewestLociForSpread && (spread < kLowSpread || spread > kHighSpread)) {
      warnings.push_back("The " + statistic.title + " statistic has a spread (1.4826 x median absolute deviation) of " +
                         FormatValue("%.2f", spread) +
                         " over the genome, far from 1: its null variance is misjudged (too few MCREPS?) or "
                         "the estimates do not fit the data.");
    }
  }
  std::map<std::string, double> lengths;
  for (const LocusPlace& place : results.loci) {
    if (std::isfinite(place.positionCm)) lengths[place.chromosome] = std::max(lengths[place.chromosome], place.positionCm);
  }
  for (const auto& [chromosome, length] : lengths) {
    if (length > kLongestChromosomeCm) {
      warnings.push_back("Chromosome " + chromosome + " is " + FormatValue("%.1f", length / 100.0) +
                         " Morgans long: the map distances look like centimorgans, but they must be in Morgans.");
    }
  }
  return warnings;
}

std::string FormatSummary(const RunResults& results) {
  const RunLog& log = results.log;
  std::string text = "Veltro " + log.version + ": results " + results.settings.OUTFILE + "\n";
  text += "Command line, settings, inputs and timings: " + results.settings.OUTFILE + ".log\n";
  text += "Seed: " + SeedText(log) + "\n";
  text += CountsText(results) + "\n";
  text += ThresholdsText(results) + "\n";
  text += TopLociText(results) + "\n";
  text += kReading;
  text += "\n" + InflationText(results) + "\n";
  const std::string regression = RegressionSummary(results);
  if (!regression.empty()) text += regression + "\n";
  const std::vector<std::string> warnings = RunWarnings(results);
  text += warnings.empty() ? "Warnings: none.\n" : "Warnings:\n";
  for (const std::string& warning : warnings) text += "  - " + warning + "\n";
  return text;
}

}  // namespace veltro

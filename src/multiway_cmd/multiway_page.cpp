/*
 * Builds the HTML report and its Manhattan plots from finished results. For each population,
 * StatisticsOf gathers the statistics the run has, with their z values, null maxima and
 * genome-wide p-values, and puts the headlined ones first. The page writer draws every one of
 * them, saves each plot as a file and also places it in the page, then lists the strongest loci of
 * the first. The text that names the plot files uses the same gathering, so both follow one order.
 */
#include "multiway_cmd/multiway_page.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "report/html_page.h"
#include "report/results_table.h"
#include "report/run_results.h"
#include "report/significance.h"
#include "report/summary.h"
#include "report/svg_plots.h"

namespace veltro::multiway {
namespace {

// genomeP runs parallel to statistic.z: the same index is the same locus in both, and the table of
// strongest loci relies on it.
struct PopulationStatistic {
  Statistic statistic;  // z of one population; nullMaxima the joint extremes
  bool headlined = false;
  std::vector<double> genomeP;  // per locus
};

// The series holds all loci of population 0, then all of population 1, and so on: with 1000 loci,
// k = 2 copies elements 2000 to 2999. The product is taken in 64 bits so that it cannot overflow
// int.
std::vector<double> Slice(const PopulationSeries& tests, int k, int loci) {
  const auto begin = tests.begin() + static_cast<std::ptrdiff_t>(std::int64_t{k} * loci);
  return std::vector<double>(begin, begin + loci);
}

bool Headlined(const MultiwayResults& r, CalibratedStatistic statistic) {
  for (const StatisticCalibration& c : kCalibration) {
    if (c.statistic == statistic) return IsHeadlined(c) && Exists(r, statistic);
  }
  return false;
}

// The statistics of population k that the run has, the headlined first,
// else in the summary's order.
std::vector<PopulationStatistic> StatisticsOf(const MultiwayResults& r, int k) {
  std::vector<PopulationStatistic> all;
  auto bootstrap = [&](const char* key, const char* title, const PopulationSeries& tests,
                       const std::vector<double>& extremes, bool headlined) {
    // The maxima are joint over all populations, not those of k alone, so the p-values derived
    // from them account for testing every population.
    PopulationStatistic s{{key, title, Slice(tests, k, r.loci), JointExtremes(extremes, r.populations)}, headlined, {}};
    for (double z : s.statistic.z) s.genomeP.push_back(GenomeWideP(z, s.statistic.nullMaxima));
    all.push_back(s);
  };
  bootstrap("cases", "cases-only", r.tests.cases, r.extremes.cases, Headlined(r, CalibratedStatistic::kCasesOnly));
  if (r.both) {
    // Control-only has no table of null extremes, so it gets an empty one and is not marked as
    // headlined.
    bootstrap("controls", "control-only", r.tests.controls, {}, false);
    bootstrap("casecontrol", "case-control", r.tests.caseControl, r.extremes.caseControl,
              Headlined(r, CalibratedStatistic::kCaseControl));
  }
  if (!r.permutation.empty()) {
    // The permutation result already carries its own maxima and genome-wide p-values, so they are
    // copied instead of derived as for the bootstrap statistics.
    const PermutationResult& p = r.permutation[static_cast<std::size_t>(k)];
    all.push_back({{"permutation", "permutation", p.z, p.labellingMaxima}, Headlined(r, CalibratedStatistic::kPermutation), p.genomeP});
  }
  // The stable form keeps the order within both groups. A run with everything gives permutation,
  // cases, controls, casecontrol.
  std::stable_partition(all.begin(), all.end(), [](const PopulationStatistic& s) { return s.headlined; });
  return all;
}

std::string PlotName(const std::string& prefix, int k, const Statistic& statistic) {
  return prefix + "_manhattan_" + std::to_string(k + 1) + "_" + statistic.key + ".svg";
}

std::string Cell(const std::string& text) { return "<td>" + EscapeXml(text) + "</td>"; }

// The kTopLoci loci of largest |z|, the first of equals first.
std::string StrongestLociTable(const std::vector<LocusPlace>& loci, const PopulationStatistic& s) {
  const std::vector<double>& z = s.statistic.z;
  std::vector<std::size_t> order;
  for (std::size_t l = 0; l < z.size(); ++l) {
    // Non-finite values are dropped before sorting, because a NaN would break the consistent
    // ordering that stable_sort requires.
    if (std::isfinite(z[l])) order.push_back(l);
  }
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return std::fabs(z[a]) > std::fabs(z[b]); });
  order.resize(std::min<std::size_t>(order.size(), kTopLoci));
  std::string html = "<table class=\"strongest\">\n<tr>";
  for (const char* head : {"rank", "locus", "marker", "chromosome", "cM", "z", "p", "genome-wide p"}) {
    html += std::string("<th>") + head + "</th>";
  }
  html += "</tr>\n";
  int rank = 0;
  for (std::size_t l : order) {
    html += "<tr>" + Cell(std::to_string(++rank)) + Cell(std::to_string(l + 1)) + "<td class=\"name\">" +
            EscapeXml(MarkerText(loci[l], l)) + "</td>" + Cell(loci[l].chromosome) +
            Cell(FormatValue("%.2f", loci[l].positionCm)) + Cell(FormatValue("%.3f", z[l])) +
            Cell(FormatValue("%.3g", TwoSidedNormalP(z[l]))) + Cell(FormatValue("%.3g", s.genomeP[l])) + "</tr>\n";
  }
  return html + "</table>\n";
}

}  // namespace

std::string PageFilesText(const std::string& prefix, const MultiwayResults& r) {
  std::string keys;
  // Population 0 stands for all: which statistics exist and which are headlined does not depend on
  // k.
  for (const PopulationStatistic& s : StatisticsOf(r, 0)) keys += (keys.empty() ? "" : ", ") + s.statistic.key;
  return "\nThe page " + prefix + "_report.html shows, per population, the strongest loci and the plots\n" + prefix +
         "_manhattan_<population>_<statistic>.svg (" + keys + ").\n";
}

void WriteMultiwayPage(const std::string& prefix, const MultiwayResults& r, const std::vector<double>& mapDistances,
                       const std::string& summary, OutputRegistry& outputs) {
  std::vector<LocusPlace> loci(static_cast<std::size_t>(r.loci));
  PlaceLoci(mapDistances, loci);
  for (std::size_t l = 0; l < loci.size(); ++l) loci[l].marker = r.markers[l];
  std::string html = HtmlPageStart("Veltro multiway report: " + prefix, summary);
  for (int k = 0; k < r.populations; ++k) {
    html += "<h2 id=\"population-" + std::to_string(k + 1) + "\">Population " + std::to_string(k + 1) + "</h2>\n";
    const std::vector<PopulationStatistic> statistics = StatisticsOf(r, k);
    for (const PopulationStatistic& s : statistics) {
      const std::string title = "Population " + std::to_string(k + 1) + ": " + s.statistic.title + " statistic" +
                                (s.headlined ? " (headlined)" : "");
      const std::string svg = ManhattanSvg(loci, s.statistic, title);
      SaveWholeFile(PlotName(prefix, k, s.statistic), svg, outputs);
      html += "<figure>\n" + svg + "</figure>\n";
    }
    // The list is never empty, since cases-only is always added, so front() is valid. When nothing
    // is headlined, this is cases-only.
    const PopulationStatistic& lead = statistics.front();
    html += "<h3>Strongest loci by the " + EscapeXml(lead.statistic.title) + " statistic" +
            (lead.headlined ? " (headlined)" : "") + "</h3>\n" + StrongestLociTable(loci, lead);
  }
  html += "<p>Every locus of every population is in <code>" + EscapeXml(prefix) +
          "_results.tsv</code>.</p>\n</body>\n</html>\n";
  SaveWholeFile(prefix + "_report.html", html, outputs);
}

}  // namespace veltro::multiway

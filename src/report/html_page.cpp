/*
 * Builds the report page as one HTML string: head and summary, then the plots, then a table of the
 * top loci. HtmlPageStart leaves the body element open and FormatHtmlReport closes it after the
 * table. ChooseHeadline settles which statistic is shown, and TopLociTable takes the z values,
 * p-values and optional comparison columns from that one choice.
 */
#include "report/html_page.h"

#include <cmath>

#include "report/results_table.h"
#include "report/significance.h"
#include "report/summary.h"
#include "report/svg_plots.h"

namespace veltro {
namespace {

// The rules are embedded in the page, so it needs no separate stylesheet. pre-wrap keeps the line
// breaks of the summary while letting long lines fold.
const char* const kStyle =
    "body{font-family:sans-serif;margin:2em auto;max-width:960px;color:#222}"
    "pre{background:#f4f4f4;padding:1em;white-space:pre-wrap;overflow-wrap:anywhere}"
    "table{border-collapse:collapse}th,td{border:1px solid #ccc;padding:2px 8px}"
    "td{text-align:right}td.name{text-align:left}figure{margin:1em 0}svg{max-width:100%;height:auto}";

// The text is escaped but kind goes into the tag as it is, so it must be a plain element name.
std::string Cell(const std::string& text, const char* kind = "td") {
  return std::string("<") + kind + ">" + EscapeXml(text) + "</" + kind + ">";
}

std::string TopLociTable(const RunResults& results, const Headline& headline) {
  std::string html;
  if (headline.inflation.inflated) {
    html += "<p class=\"inflated\">None of these loci is called significant, whatever its p-value: the inflation "
            "of this statistic is " + FormatValue("%.2f", headline.inflation.value) + ", above " +
            FormatValue("%.1f", kMostInflation) + " (see the top of the summary).</p>\n";
  }
  html += "<table id=\"top-loci\">\n<tr>";
  for (const char* head : {"rank", "chromosome", "bp", "cM", "marker", "z", "p"}) html += Cell(head, "th");
  html += Cell("genome-wide p (" + headline.genomeSource + ")", "th");
  // The same condition adds two cells to each row below; both must change together, or the eight
  // or ten columns no longer line up with their heads.
  if (headline.beside != nullptr) html += Cell("bootstrap z", "th") + Cell("bootstrap genome-wide p", "th");
  html += "</tr>\n";
  int rank = 0;
  // TopLoci gives locus indices, which address the places, the z values and the p-values alike.
  for (std::size_t l : TopLoci(results, kTopLoci)) {
    const LocusPlace& place = results.loci[l];
    const double z = headline.statistic.z[l];
    // The marker cell is written out because it carries a class, so it calls EscapeXml itself. An
    // empty genomeP means there are no genome-wide values, and NaN is formatted instead of
    // indexing into it.
    html += "<tr>" + Cell(std::to_string(++rank)) + Cell(place.chromosome) + Cell(BpText(place)) +
            Cell(FormatValue("%.2f", place.positionCm)) + "<td class=\"name\">" + EscapeXml(MarkerText(place, l)) +
            "</td>" + Cell(FormatValue("%.3f", z)) +
            Cell(FormatValue("%.3g", headline.locusP[l])) +
            Cell(FormatValue("%.3g", headline.genomeP.empty() ? std::nan("") : headline.genomeP[l]));
    if (headline.beside != nullptr) {
      // The second statistic is judged against its own null maxima, not those of the headline.
      const double other = headline.beside->z[l];
      html += Cell(FormatValue("%.3f", other)) + Cell(FormatValue("%.3g", GenomeWideP(other, headline.beside->nullMaxima)));
    }
    html += "</tr>\n";
  }
  return html + "</table>\n";
}

}  // namespace

// Other callers of this function must likewise add the closing body and html tags.
std::string HtmlPageStart(const std::string& title, const std::string& summary) {
  return "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n<title>" + EscapeXml(title) +
         "</title>\n<style>" + kStyle + "</style>\n</head>\n<body>\n<h1>" + EscapeXml(title) +
         "</h1>\n<h2>Summary</h2>\n<pre id=\"summary\">" + EscapeXml(summary) + "</pre>\n";
}

std::string FormatHtmlReport(const RunResults& results, const std::string& summary,
                             const std::vector<std::string>& plots) {
  std::string html = HtmlPageStart("Veltro report: " + results.settings.OUTFILE, summary) + "<h2>Plots</h2>\n";
  // Plots are inserted unescaped, so each must already be well-formed markup.
  for (const std::string& plot : plots) html += "<figure>\n" + plot + "</figure>\n";
  const Headline headline = ChooseHeadline(results);
  html += "<h2>Top loci by the " + EscapeXml(headline.statistic.title) + " statistic</h2>\n<p>The best locus of "
          "each region: loci within " + FormatValue("%g", kRegionCm) + " cM on a chromosome are one region.</p>\n";
  html += TopLociTable(results, headline);
  html += "<p>Every locus is in <code>" + EscapeXml(results.settings.OUTFILE) +
          "_results.tsv</code>.</p>\n</body>\n</html>\n";
  return html;
}

}  // namespace veltro

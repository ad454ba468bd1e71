/*
 * Builds the results table as one string, a header line and then a line per locus, and provides
 * the number format that the regression text shares. Optional columns depend on properties of the
 * whole run, never on a single locus, so each row has as many fields as the header. Every
 * condition therefore appears twice, once for the header and once in the row loop, and the two
 * must change together.
 */
#include "report/results_table.h"

#include <cmath>
#include <cstdio>

#include "report/regression_section.h"
#include "report/significance.h"

namespace veltro {

std::string FormatValue(const char* format, double value) {
  // Tested first because printf would print "nan" or "inf", whose spelling can differ between
  // platforms.
  if (!std::isfinite(value)) return "NA";
  char text[64];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

std::string FormatResultsTable(const RunResults& results) {
  std::string text = "locus\tchromosome\tposition_cm";
  if (results.hasBp) text += "\tposition_bp";
  text += "\tmarker\tcase_ancestry";
  if (results.bothGroups) text += "\tcontrol_ancestry";
  for (const Statistic& statistic : results.statistics) {
    text += "\t" + statistic.key + "_z\t" + statistic.key + "_p";
    // A statistic without null maxima has two columns, one with them three.
    if (!statistic.nullMaxima.empty()) text += "\t" + statistic.key + "_p_genome";
  }
  if (!results.spread.z.empty()) text += "\t" + results.spread.key + "_z\t" + results.spread.key + "_p";
  for (const LocusColumn& column : results.permutation) text += "\t" + column.header;
  text += RegressionHeader(results.regression) + "\n";
  for (std::size_t l = 0; l < results.loci.size(); ++l) {
    const LocusPlace& place = results.loci[l];
    text += std::to_string(l + 1) + "\t" + place.chromosome + "\t" + FormatValue("%.6g", place.positionCm);
    // A negative position marks an unknown one. The column stays, so a locus missing from the map
    // gets NA and the row keeps its width.
    if (results.hasBp) text += "\t" + (place.positionBp >= 0 ? std::to_string(place.positionBp) : "NA");
    text += "\t" + (place.marker.empty() ? std::string("NA") : place.marker);
    text += "\t" + FormatValue("%.5f", results.caseAncestry[l]);
    if (results.bothGroups) text += "\t" + FormatValue("%.5f", results.controlAncestry[l]);
    for (const Statistic& statistic : results.statistics) {
      // The per-locus arrays run parallel to results.loci and are read at l without a check. The p
      // value is computed from the full z, not from its five printed decimals.
      const double z = statistic.z[l];
      text += "\t" + FormatValue("%.5f", z) + "\t" + FormatValue("%.6g", TwoSidedNormalP(z));
      if (!statistic.nullMaxima.empty()) text += "\t" + FormatValue("%.6g", GenomeWideP(z, statistic.nullMaxima));
    }
    if (!results.spread.z.empty()) {
      const double z = results.spread.z[l];
      text += "\t" + FormatValue("%.5f", z) + "\t" + FormatValue("%.6g", TwoSidedNormalP(z));
    }
    // These values are printed as they were read; no p value is computed here.
    for (const LocusColumn& column : results.permutation) text += "\t" + FormatValue("%.5f", column.values[l]);
    text += RegressionFields(results.regression, l) + "\n";
  }
  return text;
}

}  // namespace veltro

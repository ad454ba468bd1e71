/*
 * Turns the regression part of a run's results into text: column names and per-locus fields that
 * the results table appends to its own lines, and a paragraph for the summary. Without a
 * regression the functions return "", so the table code can append the result without asking.
 * Header and fields test the same conditions in the same order, which keeps names and values in
 * step. Statistics go through FormatValue, so one that is not finite prints as NA.
 */
#include "report/regression_section.h"

#include <cmath>

#include "report/results_table.h"
#include "report/significance.h"

namespace veltro {

std::string RegressionHeader(const RegressionResults& regression) {
  if (!regression.present) return "";
  std::string text = "\tregression_beta\tregression_se\tregression_z\tregression_p\tregression_score\tregression_firth";
  // The two nulls are independent: a run with one of them gets seven columns, a run with both gets
  // eight. RegressionFields must repeat these tests, or later values slide under the wrong names.
  if (!regression.nullMaxima.empty()) text += "\tregression_p_genome";
  if (!regression.permutationMaxima.empty()) text += "\tregression_p_perm_genome";
  return text;
}

std::string RegressionFields(const RegressionResults& regression, std::size_t l) {
  if (!regression.present) return "";
  const RegressionScan& scan = regression.scan;
  // The genome-wide p values below compare this score, not z, with the maxima, because the maxima
  // were taken over |score|.
  const double score = scan.score[l];
  std::string text = "\t" + FormatValue("%.6g", scan.beta[l]) + "\t" + FormatValue("%.6g", scan.se[l]) + "\t" +
                     FormatValue("%.5f", scan.z[l]) + "\t" + FormatValue("%.6g", scan.p[l]) + "\t" +
                     FormatValue("%.5f", score) + "\t" + (scan.firth[l] != 0.0 ? "1" : "0");
  if (!regression.nullMaxima.empty()) text += "\t" + FormatValue("%.6g", GenomeWideP(score, regression.nullMaxima));
  if (!regression.permutationMaxima.empty()) {
    text += "\t" + FormatValue("%.6g", GenomeWideP(score, regression.permutationMaxima));
  }
  return text;
}

std::string RegressionSummary(const RunResults& results) {
  const RegressionResults& regression = results.regression;
  if (!regression.present) return "";
  const RegressionScan& scan = regression.scan;
  long long estimated = 0, firth = 0;
  // The size of z, which is no valid index, stands for "no locus yet".
  std::size_t top = scan.z.size();
  for (std::size_t l = 0; l < scan.z.size(); ++l) {
    if (!std::isfinite(scan.z[l])) continue;
    ++estimated;
    firth += scan.firth[l] != 0.0;
    // The strict comparison keeps the earliest of equal loci: for z = NA, -3, 2.5, 3 the count is
    // 3 and top stays 1, printed as locus 2.
    if (top == scan.z.size() || std::fabs(scan.z[l]) > std::fabs(scan.z[top])) top = l;
  }
  std::string text = "Regression of the trait on local ancestry (" + results.settings.OUTFILE +
                     "_regression.tsv): " + std::to_string(estimated) + " loci estimated, " + std::to_string(firth) +
                     " by Firth's penalised likelihood; genomic inflation (median z^2 / 0.455) " +
                     FormatValue("%.3f", GenomicInflation(scan.z)) + ".\n";
  // The argument 20 means one in 20, the 5% of the text. The number in brackets is how many maxima
  // the threshold rests on, 0 when the run lacked that null.
  text += "  Genome-wide 5% threshold of |score| (t, or for a binary trait the score statistic): null data sets " +
          FormatValue("%.3f", GenomeWideThreshold(regression.nullMaxima, 20)) + " (" +
          std::to_string(regression.nullMaxima.size()) + "), residual permutations " +
          FormatValue("%.3f", GenomeWideThreshold(regression.permutationMaxima, 20)) + " (" +
          std::to_string(regression.permutationMaxima.size()) + ").\n";
  // This return must come before results.loci[top], which would otherwise be read past its end.
  if (top == scan.z.size()) return text + "  (no locus has a finite statistic)\n";
  const LocusPlace& place = results.loci[top];
  const std::string where = place.marker.empty() ? "locus " + std::to_string(top + 1) : place.marker;
  text += "  Top locus " + where + " (chromosome " + place.chromosome + "): effect " +
          FormatValue("%.4g", scan.beta[top]) + ", SE " + FormatValue("%.4g", scan.se[top]) + ", z " +
          FormatValue("%.3f", scan.z[top]) + ", p " + FormatValue("%.3g", scan.p[top]) + ", score " +
          FormatValue("%.3f", scan.score[top]) + ", genome-wide p " +
          FormatValue("%.3g", GenomeWideP(scan.score[top], regression.nullMaxima)) + " (null data sets), " +
          FormatValue("%.3g", GenomeWideP(scan.score[top], regression.permutationMaxima)) + " (permutations).\n";
  return text;
}

}  // namespace veltro

/*
 * Converts a RegressionScan to tab-separated text and back. Both directions share one header
 * constant and treat the scan as parallel columns indexed by locus. Nine significant digits are
 * written, so values read back rounded, and an infinite value returns as NaN.
 */
#include "regression/regression_file.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "regression/number_or_na.h"

namespace veltro {
namespace {

constexpr const char* kHeader = "locus\tbeta\tse\tz\tp\tscore\tfirth";


}  // namespace

std::string FormatRegressionFile(const RegressionScan& scan) {
  std::string text = std::string(kHeader) + "\n";
  for (std::size_t l = 0; l < scan.z.size(); ++l) {
    // The Firth flag is held as a number, so whatever differs from 0.0 is written as 1.
    text += std::to_string(l + 1) + "\t" + NumberOrNA(scan.beta[l]) + "\t" + NumberOrNA(scan.se[l]) + "\t" + NumberOrNA(scan.z[l]) +
            "\t" + NumberOrNA(scan.p[l]) + "\t" + NumberOrNA(scan.score[l]) + "\t" + (scan.firth[l] != 0.0 ? "1" : "0") + "\n";
  }
  return text;
}

std::string ParseRegressionFile(const std::string& text, const std::string& name, int loci, RegressionScan& scan) {
  scan = RegressionScan{};
  std::istringstream in(text);
  std::string line;
  if (!std::getline(in, line) || line != kHeader) return "\"" + name + "\" line 1: expected the header " + kHeader;
  // The order of these pointers must follow the header and the order in which FormatRegressionFile
  // writes the fields; swapping two would load values into the wrong column without an error.
  std::vector<double>* columns[] = {&scan.beta, &scan.se, &scan.z, &scan.p, &scan.score, &scan.firth};
  for (int l = 1; std::getline(in, line); ++l) {
    const std::string where = "\"" + name + "\" line " + std::to_string(l + 1) + ": ";
    std::istringstream fields(line);
    std::string field;
    if (!std::getline(fields, field, '\t') || field != std::to_string(l)) return where + "expected locus " + std::to_string(l);
    for (std::vector<double>* column : columns) {
      double value = 0.0;
      if (!std::getline(fields, field, '\t') || !ReadNumberOrNA(field, value)) {
        return where + "expected seven tab-separated fields of numbers or NA";
      }
      column->push_back(value);
    }
  }
  // A file that ends early passes the loop, so the count is compared here.
  if (static_cast<int>(scan.z.size()) != loci) {
    return "\"" + name + "\": " + std::to_string(scan.z.size()) + " loci, expected " + std::to_string(loci);
  }
  return "";
}

}  // namespace veltro

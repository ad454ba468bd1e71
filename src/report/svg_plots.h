// The plots of a report as SVG text, for files of their own and for the
// HTML page: a Manhattan plot of one statistic (-log10 of its per-locus p
// along the genome, chromosomes alternating in colour, the genome-wide 5 %
// and 1 % thresholds dashed, the top locus named) and a QQ plot of the
// per-locus p-values of every statistic against the uniform.
#pragma once

#include <string>

#include "report/run_results.h"

namespace veltro {

std::string ManhattanSvg(const RunResults& results, const Statistic& statistic);

std::string QqSvg(const RunResults& results);

// text with &, <, > and " escaped for XML and HTML.
std::string EscapeXml(const std::string& text);

}  // namespace veltro

// The plots of a report as SVG text, for files of their own and for the
// HTML page: a Manhattan plot of one statistic (-log10 of its per-locus p
// along the genome, chromosomes alternating in colour, the genome-wide 5 %
// and 1 % thresholds dashed and labelled in the right margin, the top locus
// named in the margin above) and QQ plots of the per-locus p-values against
// the uniform, one panel per statistic, each on its own scale.
//
// Every dot with p < 0.01 is drawn; elsewhere only the first dot of each
// 2 x 2 pixel cell (in map order, or largest first in a QQ panel), so that a
// plot of a million loci stays a few hundred kilobytes and looks the same.
// The same results give the same bytes.
#pragma once

#include <string>

#include "report/run_results.h"

namespace veltro {

std::string ManhattanSvg(const RunResults& results, const Statistic& statistic);

// The same plot of any loci (one place per value of statistic.z) under a
// title of its own.
std::string ManhattanSvg(const std::vector<LocusPlace>& loci, const Statistic& statistic, const std::string& title);

std::string QqSvg(const RunResults& results);

// text with &, <, > and " escaped for XML and HTML.
std::string EscapeXml(const std::string& text);

}  // namespace veltro

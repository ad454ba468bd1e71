// OUTFILE_report.html: one self-contained page (no script, no file or
// network reference) with the summary, the plots inline and the top loci.
#pragma once

#include <string>
#include <vector>

#include "report/run_results.h"

namespace veltro {

// The page up to its summary: the head with the style, the title as the
// heading and the summary text, escaped, in a box of its own.
std::string HtmlPageStart(const std::string& title, const std::string& summary);

// summary: the text of the summary file; plots: SVG documents, shown in
// order.
std::string FormatHtmlReport(const RunResults& results, const std::string& summary,
                             const std::vector<std::string>& plots);

}  // namespace veltro

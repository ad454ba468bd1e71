// OUTFILE_regression.tsv: the locus regression's estimates, one row per
// locus in map order under the header
//   locus<TAB>beta<TAB>se<TAB>z<TAB>p<TAB>score<TAB>firth
// locus from 1; beta, se, z (t for a quantitative trait), p and score (the
// statistic of the genome-wide nulls, locus_fit.h) with nine significant
// digits, NA where the locus gives no estimate; firth 1 where
// the logistic fit fell back on Firth's penalised likelihood, else 0.
#pragma once

#include <string>

#include "regression/genome_regression.h"

namespace veltro {

std::string FormatRegressionFile(const RegressionScan& scan);

// Reads the text of the file into scan; name is used in messages. Returns ""
// or a message naming the file and the line: another header, a row count
// other than loci, a field that is neither a number nor NA.
std::string ParseRegressionFile(const std::string& text, const std::string& name, int loci, RegressionScan& scan);

}  // namespace veltro

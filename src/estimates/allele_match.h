// Matching the frequency rows of the results file to the data's alleles. The
// results file names each row by its allele code; the data file's alleles
// are numbered in the order their codes first occur (input/alleles.cpp).
// Matching by code, not by position, keeps a results file listed in another
// order (sorted by code, say) from pairing frequencies with the wrong allele.
#pragma once

#include <string>
#include <vector>

#include "base/arrays.h"
#include "base/settings.h"
#include "estimates/parser.h"

namespace veltro {

// Every way the results file's loci differ from the recoded data, one
// message per locus (loci counted from 1), in locus order; empty when they
// match. A locus matches when the results file declares and lists exactly the
// locus's NumAlleles codes, each once, and, when the data file has a names
// row (MARKERNAMES) and the results file names the marker, the names agree on
// the characters the data file keeps of a name. A results file with another
// number of loci than NUMLOCI gives that one message alone. Messages name the
// locus, the marker (when the data file names it), both files and the codes.
// dataFile names the data file, resultsFile the results file, in messages.
std::vector<std::string> AlleleMismatches(const Settings& settings, const ResultsLayout& results,
                                          const AlleleCoding& coding, const std::vector<MarkerName>& names,
                                          const std::string& dataFile, const std::string& resultsFile);

// For matching loci: at locus * MAXALLELES + allele index, the row of the
// results file's table of that locus that holds the allele's code. Requires
// AlleleMismatches to be empty.
std::vector<int> RowOfAllele(const Settings& settings, const ResultsLayout& results, const AlleleCoding& coding);

// The pipeline's step: prints every mismatch (at most ten, then how many
// more) and Kill when there is one; otherwise returns RowOfAllele.
std::vector<int> MatchResultsToData(const Settings& settings, const ResultsLayout& results,
                                    const AlleleCoding& coding, const std::vector<MarkerName>& names,
                                    const std::string& dataFile, const std::string& resultsFile);

}  // namespace veltro

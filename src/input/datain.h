// Genotype input: the data file reader, its diagnostics and the allele
// recoding.
#pragma once

#include <string>
#include <vector>

#include "config/params.h"
#include "base/arrays.h"

namespace veltro {

// Reads the data file at path into data (names, distances, individuals,
// phase values) and Genotypes (file codes at GenotypeIndex), all allocated by
// the caller. Every problem of the file is reported, then the layout report is
// printed and the run ends through Kill; a file that ends early stops at once.
// Prints the ECHODATA listing after a successful read.
void ReadInputFile(const Settings& settings, const std::string& path, InputData& data,
                   std::vector<int>& Genotypes);

// Largest number of distinct non-missing codes at any locus; prints the
// "Number of alleles per locus" summary.
int FindMaxAlleles(const Settings& settings, const std::vector<int>& Genotypes);

// Recodes Genotypes in place to allele indices in order of first occurrence,
// fills coding.NumAlleles and coding.Translation (sized by the caller), and
// returns the recoded missing code, which the caller stores in MISSING.
// Needs MAXALLELES set.
int CountAlleles(const Settings& settings, std::vector<int>& Genotypes, AlleleCoding& coding);

}  // namespace veltro

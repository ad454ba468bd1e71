// Phenotype files in the PLINK layouts (prepare/sample_id_table.h): a header
// line "FID IID NAME ...", "#FID IID NAME ..." or "#IID NAME ...", then one
// line per sample; values 2 case, 1 control, 0, -9 or NA neither.
#pragma once

#include <istream>
#include <string>
#include <vector>

#include "prepare/input_data.h"

namespace veltro::prepare {

// The data-file code of a phenotype field (PLINK's coding, see
// PlinkPhenotype); where is the "NAME line N: " of its line. Throws
// PrepareError naming the line for any other text.
int PhenotypeField(const std::string& where, const std::string& text);

struct PhenotypeMatch {
  long long unlisted = 0;  // samples the file does not list
  std::string mismatch;    // when most samples are unlisted, which IDs were expected and found (SampleMatcher)
};

// Sets the phenotype of every sample listed, from the column named column
// (the first after the IDs when column is empty); samples not listed become
// neither. The table is read as ReadSampleColumns (prepare/sample_id_table.h)
// reads it, with its refusals; familyIds is false when the genotype file
// has none (a VCF). Also throws PrepareError naming the line for a value of
// another coding.
PhenotypeMatch ApplyPhenotypes(std::istream& in, const std::string& name, const std::string& column, bool familyIds,
                               std::vector<Sample>& samples);

}  // namespace veltro::prepare

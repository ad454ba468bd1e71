// Phenotype files in the PLINK layout: a header line "FID IID NAME ...", then
// one line per sample; values 2 case, 1 control, 0, -9 or NA neither.
#pragma once

#include <istream>
#include <string>
#include <vector>

#include "prepare/input_data.h"
#include "prepare/text_table.h"

namespace veltro::prepare {

// The data-file code of a phenotype field of table (PLINK's coding, see
// PlinkPhenotype); throws PrepareError naming the line for any other text.
int PhenotypeField(const TextTable& table, const std::string& text);

// Sets the phenotype of every sample listed, from the column named column
// (the third column when column is empty); samples not listed become
// neither. Samples are matched by FID and IID, or by IID alone when
// match_family is false (VCF samples have no family ID). Returns how many
// samples were not listed. Throws PrepareError naming the line for a missing
// column, another value or a sample listed twice.
long long ApplyPhenotypes(std::istream& in, const std::string& name, const std::string& column, bool match_family,
                          std::vector<Sample>& samples);

}  // namespace veltro::prepare

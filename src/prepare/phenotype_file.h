// Phenotype files in the PLINK layouts (prepare/sample_id_table.h): a header
// line "FID IID NAME ...", "#FID IID NAME ..." or "#IID NAME ...", then one
// line per sample; values 2 case, 1 control, 0, -9 or NA neither.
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

struct PhenotypeMatch {
  long long unlisted = 0;  // samples the file does not list
  std::string mismatch;    // when most samples are unlisted, which IDs were expected and found (SampleMatcher)
};

// Sets the phenotype of every sample listed, from the column named column
// (the first after the IDs when column is empty); samples not listed become
// neither. Samples are matched as prepare/sample_id_table.h says;
// family_ids is false when the genotype file has none (a VCF). Lines that
// name no sample are passed over. Throws PrepareError naming the line for a
// header of another layout, a missing column, another value or a sample
// listed twice.
PhenotypeMatch ApplyPhenotypes(std::istream& in, const std::string& name, const std::string& column, bool family_ids,
                               std::vector<Sample>& samples);

}  // namespace veltro::prepare

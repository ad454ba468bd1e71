// The sample lists of --keep and --remove: one sample per line, matched as
// prepare/sample_id_table.h says. A first line in one of that file's header
// layouts says how many fields of each line are IDs (so a phenotype file
// serves as a list); without one, a line's first field is its IID when it
// has one field, else its FID and IID, and further fields are passed over.
// Any other first line that begins with "#" is a comment. Lines that name no
// sample are passed over.
#pragma once

#include <istream>
#include <string>
#include <vector>

#include "prepare/ancestry_files.h"
#include "prepare/input_data.h"

namespace veltro::prepare {

struct SampleList {
  std::vector<bool> listed;    // per sample of the genotype file
  long long unmatchedLines = 0;
  std::string mismatch;        // when most samples are unlisted (SampleMatcher::MismatchNote)
};

// Reads a list; familyIds is false when the genotype file has none (a VCF).
// Throws PrepareError naming the line when an IID alone names several samples.
SampleList ReadSampleList(std::istream& in, const std::string& name, const std::vector<Sample>& samples,
                          bool familyIds);

// Keeps the samples whose keep entry holds, with their genotypes and .Q rows
// (q per sample, in sample order); returns how many were removed.
long long KeepSamples(const std::vector<bool>& keep, InputData& data, std::vector<PopulationValues>& q);

}  // namespace veltro::prepare

// The sample lists of --keep and --remove: one sample per line, "IID" or
// "FID IID" (further fields are passed over), matched as
// prepare/sample_id_table.h says; a first line that begins with "#" is a
// header. Lines that name no sample are passed over.
#pragma once

#include <istream>
#include <string>
#include <vector>

#include "prepare/ancestry_files.h"
#include "prepare/input_data.h"

namespace veltro::prepare {

struct SampleList {
  std::vector<bool> listed;    // per sample of the genotype file
  long long unmatched_lines = 0;
  std::string mismatch;        // when most samples are unlisted (SampleMatcher::MismatchNote)
};

// Reads a list; family_ids is false when the genotype file has none (a VCF).
// Throws PrepareError naming the line when an IID alone names several samples.
SampleList ReadSampleList(std::istream& in, const std::string& name, const std::vector<Sample>& samples,
                          bool family_ids);

// Keeps the samples whose keep entry holds, with their genotypes and .Q rows
// (q per sample, in sample order); returns how many were removed.
long long KeepSamples(const std::vector<bool>& keep, InputData& data, std::vector<ColumnPair>& q);

}  // namespace veltro::prepare

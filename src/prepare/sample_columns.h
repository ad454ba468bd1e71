// Per-sample tables in plink2's layout (phenotype and covariate files): a
// header line "#FID IID NAME ...", "FID IID NAME ..." or "#IID NAME ...",
// then one line per sample, fields separated by blanks or tabs. Samples are
// matched by FID and IID when the file has FIDs and the genotypes do, else
// by IID alone.
#pragma once

#include <istream>
#include <string>
#include <vector>

#include "prepare/input_data.h"

namespace veltro::prepare {

struct SampleColumns {
  std::vector<std::string> names;               // the columns read, in the order asked for
  std::vector<std::vector<std::string>> texts;  // per sample, per column; "NA" for a sample not listed
  std::vector<std::string> places;              // per sample: "NAME line N: " of its line, "" when not listed
  long long unlisted = 0;                       // samples the file does not list
};

// Reads the columns named in columns (every column after the IDs when
// columns is empty) for samples; family_ids: the genotypes give FIDs (a
// .fam; a VCF has none). Throws PrepareError naming the file and the line
// for a header of another layout, a column not in it, a line with too few
// fields or a sample listed twice. Lines of samples not in samples are
// skipped.
SampleColumns ReadSampleColumns(std::istream& in, const std::string& name, const std::vector<std::string>& columns,
                                bool family_ids, const std::vector<Sample>& samples);

// The names of a comma-separated list ("A,B,C"); throws PrepareError for an
// empty name.
std::vector<std::string> SplitNames(const std::string& option, const std::string& list);

}  // namespace veltro::prepare

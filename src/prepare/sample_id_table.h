// Tables keyed by sample in the layouts PLINK 1 and plink2 write (phenotype,
// covariate and sample-list files): a header line "FID IID NAME ...",
// "#FID IID NAME ..." or "#IID NAME ...", then one line per sample whose
// first fields are its IDs. A line names a sample by FID and IID; by IID
// alone when the table has no FID column, when the genotype file carries no
// family IDs (a VCF), or when either FID is "0" (PLINK's "no family", which
// plink2 writes when it converts a VCF). An IID alone that names samples of
// several families names none of them: the table is refused.
#pragma once

#include <istream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "prepare/input_data.h"
#include "prepare/text_table.h"

namespace veltro::prepare {

// The ID columns of a header line: 2 for "FID IID" or "#FID IID", 1 for
// "#IID"; 0 for any other line.
std::size_t SampleIdColumns(const std::vector<std::string>& header);

// Finds the samples of the genotype file that the lines of a table name, and
// keeps what a message about lines that name none needs.
class SampleMatcher {
 public:
  // samples: the genotype file's, in order; familyIds: whether their FIDs
  // are their own (false for a VCF, whose IDs serve as both).
  SampleMatcher(const std::vector<Sample>& samples, bool familyIds);

  // The sample that the ID fields of a line name (idColumns of them, 1 or
  // 2, at the start of fields), or none. Throws PrepareError naming the line
  // when an IID alone names several samples.
  std::optional<std::size_t> Find(const TextTable& table, const std::vector<std::string>& fields,
                                  std::size_t idColumns);

  // When more than half of the samples were not named, a sentence that says
  // which IDs the genotype file has and which the table named (the first
  // few of each); else "".
  std::string MismatchNote(const std::string& tableName, long long unnamed) const;

 private:
  const std::vector<Sample>& samples_;
  bool familyIds_;
  std::map<std::string, std::size_t> byFamily_;  // "FID\tIID"
  std::map<std::string, std::size_t> byIid_;      // the first sample of each IID
  std::map<std::string, int> iidUses_;
  std::vector<std::string> unmatched_;       // the first few unmatched lines' IDs
  long long unmatchedLines_ = 0;
};

struct SampleColumns {
  std::vector<std::string> names;               // the columns read, in the order asked for
  std::vector<std::vector<std::string>> texts;  // per sample, per column; "NA" for a sample not listed
  std::vector<std::string> places;              // per sample: "NAME line N: " of its line, "" when not listed
  long long unlisted = 0;                       // samples the table does not list
  std::string mismatch;                         // SampleMatcher::MismatchNote of the table
};

// Which columns to read when none are named: the first after the IDs (a
// phenotype or trait) or every one (covariates).
enum class UnnamedColumns { kFirst, kEvery };

// Reads the columns named in columns (when empty, as unnamed says) of a
// table with a header line for samples, matched as above; familyIds as
// for SampleMatcher. Lines that name no sample are passed over. Throws
// PrepareError naming the file and the line for a header of another layout,
// one with no column after the IDs, a column not in it, a line with too
// few fields, a sample listed twice and an IID of several samples.
SampleColumns ReadSampleColumns(std::istream& in, const std::string& name, const std::vector<std::string>& columns,
                                UnnamedColumns unnamed, bool familyIds, const std::vector<Sample>& samples);

}  // namespace veltro::prepare

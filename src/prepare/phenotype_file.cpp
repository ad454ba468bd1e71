/*
 * Converts phenotype text into the codes that samples carry: one function handles a single field,
 * the other overwrites the phenotypes of a whole sample list from a table whose rows are matched
 * to it by index.
 */
#include "prepare/phenotype_file.h"

#include "prepare/prepare_error.h"
#include "prepare/sample_id_table.h"
#include "prepare/text_table.h"

namespace veltro::prepare {

int PhenotypeField(const std::string& where, const std::string& text) {
  int code = kNeither;
  if (!PlinkPhenotype(text, code)) {
    throw PrepareError(where + "phenotype " + Quoted(text) + " is not 2 (case), 1 (control), 0, -9 or NA");
  }
  return code;
}

PhenotypeMatch ApplyPhenotypes(std::istream& in, const std::string& name, const std::string& column, bool familyIds,
                               std::vector<Sample>& samples) {
  const std::vector<std::string> columns = column.empty() ? std::vector<std::string>{} : std::vector{column};
  const SampleColumns read = ReadSampleColumns(in, name, columns, UnnamedColumns::kFirst, familyIds, samples);
  for (std::size_t n = 0; n < samples.size(); ++n) {
    // An empty place marks a sample without a line in the table.
    samples[n].phenotype = read.places[n].empty() ? kNeither : PhenotypeField(read.places[n], read.texts[n][0]);
  }
  return {read.unlisted, read.mismatch};
}

}  // namespace veltro::prepare

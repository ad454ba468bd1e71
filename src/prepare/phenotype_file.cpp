#include "prepare/phenotype_file.h"

#include <algorithm>

#include "prepare/prepare_error.h"
#include "prepare/sample_id_table.h"

namespace veltro::prepare {
namespace {

size_t ColumnIndex(const TextTable& table, const std::vector<std::string>& header, size_t id_columns,
                   const std::string& column) {
  if (id_columns == 0 || header.size() <= id_columns) {
    throw PrepareError(table.Where() + "expected a header line \"FID IID NAME ...\", \"#FID IID NAME ...\" or "
                       "\"#IID NAME ...\"");
  }
  if (column.empty()) return id_columns;
  const auto found = std::find(header.begin() + static_cast<long>(id_columns), header.end(), column);
  if (found == header.end()) throw PrepareError(table.Where() + "no column named " + Quoted(column) + " in the header");
  return static_cast<size_t>(found - header.begin());
}

}  // namespace

int PhenotypeField(const TextTable& table, const std::string& text) {
  int code = kNeither;
  if (!PlinkPhenotype(text, code)) {
    throw PrepareError(table.Where() + "phenotype " + Quoted(text) + " is not 2 (case), 1 (control), 0, -9 or NA");
  }
  return code;
}

PhenotypeMatch ApplyPhenotypes(std::istream& in, const std::string& name, const std::string& column, bool family_ids,
                               std::vector<Sample>& samples) {
  TextTable table(in, name);
  std::vector<std::string> fields;
  if (!table.Next(fields)) throw PrepareError(name + ": empty");
  const size_t id_columns = SampleIdColumns(fields);
  const size_t index = ColumnIndex(table, fields, id_columns, column);
  SampleMatcher matcher(samples, family_ids);
  std::vector<bool> listed(samples.size(), false);
  for (Sample& sample : samples) sample.phenotype = kNeither;
  while (table.Next(fields)) {
    if (fields.size() <= index) {
      throw PrepareError(table.Where() + "expected at least " + std::to_string(index + 1) + " columns, found " +
                         std::to_string(fields.size()));
    }
    const std::optional<size_t> found = matcher.Find(table, fields, id_columns);
    if (!found) continue;
    if (listed[*found]) throw PrepareError(table.Where() + "sample " + fields[id_columns - 1] + " is listed twice");
    listed[*found] = true;
    samples[*found].phenotype = PhenotypeField(table, fields[index]);
  }
  PhenotypeMatch match;
  match.unlisted = std::count(listed.begin(), listed.end(), false);
  match.mismatch = matcher.MismatchNote(name, match.unlisted);
  return match;
}

}  // namespace veltro::prepare

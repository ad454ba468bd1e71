/*
 * Overlays phenotypes from a separate table onto samples already read. The header line fixes the
 * column once, then each line is matched to a sample through a key map and its value decoded by
 * PhenotypeField, which also serves the .fam reader.
 */
#include "prepare/phenotype_file.h"

#include <algorithm>
#include <map>

#include "prepare/prepare_error.h"
#include "prepare/text_table.h"

namespace veltro::prepare {
namespace {

size_t ColumnIndex(const TextTable& table, const std::vector<std::string>& header, const std::string& column) {
  if (header.size() < 3 || (header[0] != "FID" && header[0] != "#FID") || header[1] != "IID") {
    throw PrepareError(table.Where() + "expected a header line \"FID IID NAME ...\"");
  }
  if (column.empty()) return 2;
  // The search starts after the two ID columns, so FID or IID cannot be picked as a phenotype.
  const auto found = std::find(header.begin() + 2, header.end(), column);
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

long long ApplyPhenotypes(std::istream& in, const std::string& name, const std::string& column, bool match_family,
                          std::vector<Sample>& samples) {
  TextTable table(in, name);
  std::vector<std::string> fields;
  if (!table.Next(fields)) throw PrepareError(name + ": empty");
  const size_t index = ColumnIndex(table, fields, column);
  // The tab keeps the two IDs apart: "a" with "bc" and "ab" with "c" would otherwise share a key.
  const auto key = [match_family](const std::string& fid, const std::string& iid) {
    return match_family ? fid + '\t' + iid : iid;
  };
  std::map<std::string, size_t> position;
  for (size_t n = 0; n < samples.size(); ++n) position[key(samples[n].family_id, samples[n].sample_id)] = n;
  std::vector<bool> listed(samples.size(), false);
  // Phenotypes from an earlier source, such as the .fam, are cleared first, so the file replaces
  // them entirely.
  for (Sample& sample : samples) sample.phenotype = kNeither;
  while (table.Next(fields)) {
    // The index is at least 2, so this check also covers the two ID fields read below.
    if (fields.size() <= index) {
      throw PrepareError(table.Where() + "expected at least " + std::to_string(index + 1) + " columns, found " +
                         std::to_string(fields.size()));
    }
    const auto found = position.find(key(fields[0], fields[1]));
    // Lines for samples without genotypes are passed over, and their phenotype text is not
    // checked.
    if (found == position.end()) continue;
    if (listed[found->second]) throw PrepareError(table.Where() + "sample " + fields[1] + " is listed twice");
    listed[found->second] = true;
    samples[found->second].phenotype = PhenotypeField(table, fields[index]);
  }
  return std::count(listed.begin(), listed.end(), false);
}

}  // namespace veltro::prepare

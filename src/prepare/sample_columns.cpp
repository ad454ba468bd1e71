/*
 * Reads chosen columns of a per-sample table and lines them up with the given samples. The header
 * settles how many ID columns there are and which fields to take; a map from ID to sample index
 * then places each line. Results start out as "NA" and are overwritten as lines match, so the
 * file's order does not matter and samples it leaves out keep "NA". A sample's entry in places
 * doubles as the mark that it has been seen.
 */
#include "prepare/sample_columns.h"

#include <algorithm>
#include <map>
#include <sstream>

#include "prepare/prepare_error.h"
#include "prepare/text_table.h"

namespace veltro::prepare {
namespace {

// How many leading columns hold IDs (2 with FID, 1 without); throws for
// another header.
size_t IdColumns(const TextTable& table, const std::vector<std::string>& header) {
  if (header.size() >= 2 && (header[0] == "#FID" || header[0] == "FID") && header[1] == "IID") return 2;
  if (!header.empty() && header[0] == "#IID") return 1;
  throw PrepareError(table.Where() + "expected a header line \"#FID IID NAME ...\", \"FID IID NAME ...\" or "
                     "\"#IID NAME ...\", found " + Quoted(header.empty() ? "" : header[0]));
}

// Gives the field indices to read and puts their header names in names, in the same order. An
// empty request means each column after the IDs.
std::vector<size_t> ColumnIndices(const TextTable& table, const std::vector<std::string>& header, size_t ids,
                                  const std::vector<std::string>& columns, std::vector<std::string>& names) {
  std::vector<size_t> indices;
  if (columns.empty()) {
    for (size_t c = ids; c < header.size(); ++c) indices.push_back(c);
  }
  for (const std::string& column : columns) {
    // The search starts after the ID columns, so asking for "IID" does not return the IDs as data.
    const auto found = std::find(header.begin() + static_cast<std::ptrdiff_t>(ids), header.end(), column);
    if (found == header.end()) throw PrepareError(table.Where() + "no column named " + Quoted(column) + " in the header");
    indices.push_back(static_cast<size_t>(found - header.begin()));
  }
  if (indices.empty()) throw PrepareError(table.Where() + "no column after the sample IDs");
  for (size_t index : indices) names.push_back(header[index]);
  return indices;
}

}  // namespace

SampleColumns ReadSampleColumns(std::istream& in, const std::string& name, const std::vector<std::string>& columns,
                                bool family_ids, const std::vector<Sample>& samples) {
  TextTable table(in, name);
  std::vector<std::string> fields;
  if (!table.Next(fields)) throw PrepareError(name + ": empty");
  const size_t ids = IdColumns(table, fields);
  SampleColumns result;
  const std::vector<size_t> indices = ColumnIndices(table, fields, ids, columns, result.names);
  // Lines need to reach only the furthest column asked for: with header FID IID SEX AGE and SEX
  // wanted, the index is 2 and three fields are enough. As data columns lie after the IDs, this
  // also guarantees that the ID fields exist.
  const size_t needed = *std::max_element(indices.begin(), indices.end()) + 1;
  const bool by_family = family_ids && ids == 2;
  const auto key = [by_family](const std::string& fid, const std::string& iid) {
    // A tab cannot occur inside a field, so it keeps pairs apart: FID 1 with IID 12 and FID 11
    // with IID 2 would both be "112" without it.
    return by_family ? fid + '\t' + iid : iid;
  };
  std::map<std::string, size_t> position;
  for (size_t n = 0; n < samples.size(); ++n) position[key(samples[n].family_id, samples[n].sample_id)] = n;
  result.texts.assign(samples.size(), std::vector<std::string>(indices.size(), "NA"));
  result.places.assign(samples.size(), "");
  while (table.Next(fields)) {
    if (fields.size() < needed) {
      throw PrepareError(table.Where() + "expected at least " + std::to_string(needed) + " fields, found " +
                         std::to_string(fields.size()));
    }
    // fields[ids - 1] is the IID in either layout; the first argument counts only when matching by
    // family.
    const auto found = position.find(key(fields[0], fields[ids - 1]));
    if (found == position.end()) continue;
    const size_t n = found->second;
    // A second line for the same sample is refused, since it would silently replace the first
    // one's values.
    if (!result.places[n].empty()) throw PrepareError(table.Where() + "sample " + fields[ids - 1] + " is listed twice");
    result.places[n] = table.Where();
    for (size_t c = 0; c < indices.size(); ++c) result.texts[n][c] = fields[indices[c]];
  }
  // An empty place means that no line matched the sample.
  result.unlisted = std::count(result.places.begin(), result.places.end(), std::string());
  return result;
}

std::vector<std::string> SplitNames(const std::string& option, const std::string& list) {
  std::vector<std::string> names;
  std::istringstream in(list);
  std::string name;
  while (std::getline(in, name, ',')) {
    if (name.empty()) throw PrepareError("option --" + option + " needs names separated by commas, not " + Quoted(list));
    names.push_back(name);
  }
  // "A,B," yields no empty last piece from std::getline, so the trailing comma is checked
  // separately. The empty test must come first, as back() needs a non-empty string.
  if (names.empty() || list.back() == ',') {
    throw PrepareError("option --" + option + " needs names separated by commas, not " + Quoted(list));
  }
  return names;
}

}  // namespace veltro::prepare

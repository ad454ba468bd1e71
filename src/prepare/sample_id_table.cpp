/*
 * Matches the lines of a per-sample table to the genotype samples and collects the requested
 * columns. ReadSampleColumns takes the header, resolves the columns, then passes each line to a
 * SampleMatcher, which returns a sample index or notes the line as unmatched. Those notes feed the
 * mismatch message, so it has to be asked for after the last line. Samples without a line keep
 * "NA" and an empty place.
 */
#include "prepare/sample_id_table.h"

#include <algorithm>
#include <cstddef>

#include "prepare/prepare_error.h"

namespace veltro::prepare {
namespace {

// Limits the IDs quoted in a mismatch message, both those expected and those found.
constexpr std::size_t kIdsShown = 3;

// Fields hold no tab, so the joined key is unique to its pair of IDs.
std::string FamilyKey(const std::string& fid, const std::string& iid) { return fid + '\t' + iid; }

// The indices of the columns to read (names them in names); throws for a
// header of another layout or without the columns.
std::vector<std::size_t> ColumnIndices(const TextTable& table, const std::vector<std::string>& header, std::size_t ids,
                                  const std::vector<std::string>& columns, UnnamedColumns unnamed,
                                  std::vector<std::string>& names) {
  if (ids == 0) {
    throw PrepareError(table.Where() + "expected a header line \"FID IID NAME ...\", \"#FID IID NAME ...\" or "
                       "\"#IID NAME ...\", found " + Quoted(header[0]));
  }
  // Checked before any index is formed, so that the first column after the IDs exists when kFirst
  // takes it.
  if (header.size() == ids) throw PrepareError(table.Where() + "no column after the sample IDs");
  std::vector<std::size_t> indices;
  if (columns.empty()) {
    // The choice between the first column and all of them applies only when no names were given.
    const std::size_t end = unnamed == UnnamedColumns::kFirst ? ids + 1 : header.size();
    for (std::size_t c = ids; c < end; ++c) indices.push_back(c);
  }
  for (const std::string& column : columns) {
    const auto found = std::find(header.begin() + static_cast<std::ptrdiff_t>(ids), header.end(), column);
    if (found == header.end()) throw PrepareError(table.Where() + "no column named " + Quoted(column) + " in the header");
    indices.push_back(static_cast<std::size_t>(found - header.begin()));
  }
  for (std::size_t index : indices) names.push_back(header[index]);
  return indices;
}

}  // namespace

// Returns 2 with FID and IID, 1 with IID alone, and 0 for a header it does not recognise, which
// ColumnIndices turns into an error.
std::size_t SampleIdColumns(const std::vector<std::string>& header) {
  if (header.size() >= 2 && (header[0] == "FID" || header[0] == "#FID") && header[1] == "IID") return 2;
  if (!header.empty() && header[0] == "#IID") return 1;
  return 0;
}

SampleMatcher::SampleMatcher(const std::vector<Sample>& samples, bool familyIds)
    : samples_(samples), familyIds_(familyIds) {
  for (std::size_t n = 0; n < samples.size(); ++n) {
    byFamily_.emplace(FamilyKey(samples[n].familyId, samples[n].sampleId), n);
    // emplace keeps the first sample of a repeated IID; the use count beside it lets Find refuse
    // the ambiguous name.
    byIid_.emplace(samples[n].sampleId, n);
    ++iidUses_[samples[n].sampleId];
  }
}

// Tries FID and IID together first, so an IID shared by several families is still resolved when
// the pair is exact. Otherwise the IID alone may decide, provided one side gives no real FID. The
// line "0 S1" matches genotype sample "F7 S1", whereas "F1 S1" does not and is counted as
// unmatched.
std::optional<std::size_t> SampleMatcher::Find(const TextTable& table, const std::vector<std::string>& fields,
                                          std::size_t idColumns) {
  const std::string& iid = fields[idColumns - 1];
  const bool withFid = idColumns == 2 && familyIds_;
  if (withFid) {
    const auto found = byFamily_.find(FamilyKey(fields[0], iid));
    if (found != byFamily_.end()) return found->second;
  }
  const auto found = byIid_.find(iid);
  // A FID on both sides that is not "0" must match.
  const bool iidSuffices =
      found != byIid_.end() && (!withFid || fields[0] == "0" || samples_[found->second].familyId == "0");
  if (iidSuffices && iidUses_.at(iid) > 1) {
    throw PrepareError(table.Where() + "IID " + Quoted(iid) +
                       " names several samples of the genotype file (in different families); give FID and IID");
  }
  if (iidSuffices) return found->second;
  // Only the first few IDs are kept as examples, while the counter below covers each unmatched
  // line.
  if (unmatched_.size() < kIdsShown) unmatched_.push_back(idColumns == 2 ? fields[0] + " " + iid : iid);
  ++unmatchedLines_;
  return std::nullopt;
}

// unnamed is the number of samples the table does not list. Exactly half is still accepted: of 10
// samples, 5 unlisted give an empty string and 6 give the message.
std::string SampleMatcher::MismatchNote(const std::string& tableName, long long unnamed) const {
  if (2 * unnamed <= static_cast<long long>(samples_.size())) return "";
  std::string expected;
  for (std::size_t n = 0; n < std::min(kIdsShown, samples_.size()); ++n) {
    // The expected IDs are shown in the form the matcher uses, with the FID only when the
    // genotypes have one, so that they can be compared with the file's own.
    expected += (n > 0 ? ", " : "") + (familyIds_ ? samples_[n].familyId + " " : std::string()) + samples_[n].sampleId;
  }
  std::string found;
  for (const std::string& ids : unmatched_) found += (found.empty() ? "" : ", ") + ids;
  return tableName + " names " + std::to_string(static_cast<long long>(samples_.size()) - unnamed) + " of the " +
         std::to_string(samples_.size()) + " samples of the genotype file, whose IDs (" +
         (familyIds_ ? "FID IID" : "IID") + ") begin " + expected +
         (found.empty() ? std::string("; it has no other lines")
                        : "; " + std::to_string(unmatchedLines_) + " of its lines name no sample, the first " + found);
}

SampleColumns ReadSampleColumns(std::istream& in, const std::string& name, const std::vector<std::string>& columns,
                                UnnamedColumns unnamed, bool familyIds, const std::vector<Sample>& samples) {
  TextTable table(in, name);
  std::vector<std::string> fields;
  if (!table.Next(fields)) throw PrepareError(name + ": empty");
  const std::size_t ids = SampleIdColumns(fields);
  SampleColumns result;
  const std::vector<std::size_t> indices = ColumnIndices(table, fields, ids, columns, unnamed, result.names);
  // The furthest requested column sets the shortest line accepted; fields beyond it may be absent.
  // It lies after the IDs, so the matcher can read those from any line that passes.
  const std::size_t needed = *std::max_element(indices.begin(), indices.end()) + 1;
  SampleMatcher matcher(samples, familyIds);
  result.texts.assign(samples.size(), std::vector<std::string>(indices.size(), "NA"));
  result.places.assign(samples.size(), "");
  while (table.Next(fields)) {
    if (fields.size() < needed) {
      throw PrepareError(table.Where() + "expected at least " + std::to_string(needed) + " fields, found " +
                         std::to_string(fields.size()));
    }
    const std::optional<std::size_t> found = matcher.Find(table, fields, ids);
    if (!found) continue;
    // Two lines that differ in text can reach one sample, such as "F7 S1" and "0 S1", so the test
    // is on the sample found and not on the IDs.
    if (!result.places[*found].empty()) {
      throw PrepareError(table.Where() + "sample " + fields[ids - 1] + " is listed twice");
    }
    result.places[*found] = table.Where();
    for (std::size_t c = 0; c < indices.size(); ++c) result.texts[*found][c] = fields[indices[c]];
  }
  result.unlisted = std::count(result.places.begin(), result.places.end(), std::string());
  // Needs both the final count of unlisted samples and the unmatched lines gathered during the
  // loop.
  result.mismatch = matcher.MismatchNote(name, result.unlisted);
  return result;
}

}  // namespace veltro::prepare

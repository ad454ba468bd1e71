/*
 * Turns a list of samples into flags, and shrinks loaded data to the flagged samples, moving
 * samples, q rows and genotype columns by one list of kept positions so that they stay aligned.
 */
#include "prepare/sample_lists.h"

#include <algorithm>

#include "prepare/sample_id_table.h"
#include "prepare/text_table.h"

namespace veltro::prepare {

SampleList ReadSampleList(std::istream& in, const std::string& name, const std::vector<Sample>& samples,
                          bool familyIds) {
  TextTable table(in, name);
  SampleMatcher matcher(samples, familyIds);
  SampleList list;
  list.listed.assign(samples.size(), false);
  size_t idColumns = 2;
  for (std::vector<std::string> fields; table.Next(fields);) {
    // True at the first line that holds a field, so blank lines above a header do not hide it.
    const bool first = table.Lines().lines - table.Lines().blank == 1;
    if (first && SampleIdColumns(fields) != 0) {
      idColumns = SampleIdColumns(fields);
      continue;
    }
    if (first && fields[0][0] == '#') continue;
    // A line with a single field is matched by IID alone, even under a two-column header.
    const std::optional<size_t> found = matcher.Find(table, fields, std::min(fields.size(), idColumns));
    if (found) list.listed[*found] = true;
    list.unmatchedLines += !found;
  }
  list.mismatch =
      matcher.MismatchNote(name, std::count(list.listed.begin(), list.listed.end(), false));
  return list;
}

long long KeepSamples(const std::vector<bool>& keep, InputData& data, std::vector<PopulationValues>& q) {
  const size_t samples = data.samples.size();
  std::vector<size_t> kept;
  for (size_t n = 0; n < samples; ++n) {
    if (keep[n]) kept.push_back(n);
  }
  if (kept.size() == samples) return 0;
  for (size_t k = 0; k < kept.size(); ++k) {
    data.samples[k] = data.samples[kept[k]];
    q[k] = q[kept[k]];
  }
  data.samples.resize(kept.size());
  q.resize(kept.size());
  // Marker-major: each marker's row shrinks to the kept columns, in place.
  for (size_t l = 0; l < data.markers.size(); ++l) {
    // Each target lies at or before its source, so going forward overwrites nothing still needed:
    // keeping samples 0 and 2 of 3, marker 1 moves from 3 and 5 to 2 and 3.
    for (size_t k = 0; k < kept.size(); ++k) data.genotypes[l * kept.size() + k] = data.genotypes[l * samples + kept[k]];
  }
  data.genotypes.resize(data.markers.size() * kept.size());
  return static_cast<long long>(samples - kept.size());
}

}  // namespace veltro::prepare

/*
 * Turns the text of --chr and --region into a GenomeRegion and answers whether a marker lies in
 * it. The two parsers fill separate fields of the same region and append to its log text, so they
 * can run in either order. A marker must pass both restrictions, and one that was not given lets
 * everything through.
 */
#include "prepare/genome_region.h"

#include <algorithm>
#include <sstream>

#include "base/command_words.h"
#include "prepare/input_data.h"
#include "prepare/prepare_error.h"
#include "prepare/text_table.h"

namespace veltro::prepare {
namespace {

void AddText(GenomeRegion& region, const std::string& part) {
  region.text += (region.text.empty() ? "" : "; ") + part;
}

bool AnyListed(const GenomeRegion& region) {
  return std::any_of(region.autosomes.begin(), region.autosomes.end(), [](bool on) { return on; });
}

}  // namespace

bool GenomeRegion::Contains(int autosome, long long bp) const {
  // An empty list passes each autosome. The index is not checked, so autosome must lie within 0 to
  // 22.
  const bool listed = !AnyListed(*this) || autosomes[static_cast<std::size_t>(autosome)];
  return listed && (regionAutosome == 0 || (autosome == regionAutosome && bp >= start && bp <= end));
}

bool GenomeRegion::Everything() const { return regionAutosome == 0 && !AnyListed(*this); }

void AddChromosomes(const std::string& list, GenomeRegion& region) {
  std::istringstream items(list);
  for (std::string item; std::getline(items, item, ',');) {
    const std::size_t dash = item.find('-');
    const int first = AutosomeNumber(item.substr(0, dash));
    // An item without a dash is a range of one. An unreadable end gives 0, which is below first,
    // so "4-x" is refused just as "4-1" is.
    const int last = dash == std::string::npos ? first : AutosomeNumber(item.substr(dash + 1));
    if (first == 0 || last < first) {
      throw UsageError("option --chr: " + Quoted(item) +
                         " is no autosome (1 to 22, or chr1 to chr22) nor an increasing range of them (\"1-4\")");
    }
    for (int a = first; a <= last; ++a) region.autosomes[static_cast<std::size_t>(a)] = true;
  }
  // getline yields no item after a final comma and none for an empty list, so the loop cannot
  // catch these two.
  if (list.empty() || list.back() == ',') throw UsageError("option --chr: an empty item in " + Quoted(list));
  AddText(region, "chromosomes " + list);
}

void SetRegion(const std::string& text, GenomeRegion& region) {
  const std::size_t colon = text.rfind(':');
  const std::size_t dash = colon == std::string::npos ? std::string::npos : text.find('-', colon);
  const int autosome = colon == std::string::npos ? 0 : AutosomeNumber(text.substr(0, colon));
  long long start = 0, end = 0;
  // The order of the tests matters: the substr calls are reached only once both the colon and the
  // dash are found.
  if (autosome == 0 || dash == std::string::npos || !ParseInteger(text.substr(colon + 1, dash - colon - 1), start) ||
      !ParseInteger(text.substr(dash + 1), end) || start < 1 || end < start) {
    throw UsageError("option --region needs CHROM:START-END on an autosome, START from 1 and not above END; not " +
                       Quoted(text));
  }
  region.regionAutosome = autosome;
  region.start = start;
  region.end = end;
  AddText(region, "region " + text);
}

}  // namespace veltro::prepare

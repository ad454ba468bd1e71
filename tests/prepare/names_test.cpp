// The data file's names: sample and marker IDs stand as they are only when
// every one of them is a field the data file can carry; else all are
// numbered, and the reason names the first ID in the way.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "prepare/input_data.h"
#include "prepare/prepared_run.h"

namespace veltro::prepare {
namespace {

TEST(DataFileNames, IdsTheDataFileCannotCarryAreNumberedWithTheReason) {
  struct Case {
    std::vector<std::string> ids;
    const char* reason;  // "" when the IDs stand
  };
  const Case cases[] = {
      {{"a", "b\xc3\xa9"}, ""},  // UTF-8 bytes are part of a field
      {{"a", "b c"}, "sample ID \"b c\" holds a blank"},
      {{"a\tb", "c"}, "sample ID \"a\\x09b\" holds a control character (byte 0x09)"},
      {{"a", "b\r"}, "sample ID \"b\\x0D\" holds a control character (byte 0x0D)"},
      {{"a", ""}, "sample ID \"\" is empty"},
      {{".", "b"}, "sample ID \".\" is missing"},
      {{"a", "a"}, "sample ID \"a\" is repeated"},
      {{"a", "twelve_chars"}, "sample ID \"twelve_chars\" is longer than 11 characters"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reason);
    std::vector<Sample> samples;
    for (const std::string& id : c.ids) samples.push_back({id, id, kNeither});
    EXPECT_EQ(WhySamplesNumbered(samples), c.reason);
    const std::vector<std::string> numbered = {"i1", "i2"};
    EXPECT_EQ(SampleLabels(samples), *c.reason == 0 ? c.ids : numbered);
  }
  std::vector<Marker> markers(2);
  markers[0].uniqueId = "rs1";
  markers[1].uniqueId = "rs 2";
  EXPECT_EQ(WhyMarkersNumbered(markers), "marker ID \"rs 2\" holds a blank");
  EXPECT_EQ(MarkerNames(markers), (std::vector<std::string>{"m1", "m2"}));
}

}  // namespace
}  // namespace veltro::prepare

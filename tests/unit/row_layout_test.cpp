// Where an entry of the individuals' rows falls: rows of one copy, one row of
// all copies, and the phase row after an individual's rows; the same places
// walked token by token; the header rows before them.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "config/params.h"
#include "input/row_layout.h"

namespace veltro {
namespace {

struct PlaceCase {
  std::int64_t token;
  RowPlace place;  // individual, row (rows for the phase row), field
};

// Three loci, a label and a population column, two copies. By hand: a row
// holds 2 + 3 = 5 entries, an individual 2 rows and a phase row of 3, 13 in
// all; in one row of both copies 2 + 6 = 8, with the phase row 11.
TEST(RowLayout, PlacesEveryEntryOfTheRowsAndThePhaseRow) {
  struct LayoutCase {
    int oneRow;
    int phase;
    std::int64_t individualTokens;
    std::vector<PlaceCase> places;
  };
  const std::vector<LayoutCase> cases = {
      {0, 0, 10, {{0, {0, 0, 0}}, {4, {0, 0, 4}}, {5, {0, 1, 0}}, {9, {0, 1, 4}}, {10, {1, 0, 0}}, {27, {2, 1, 2}}}},
      {0, 1, 13, {{9, {0, 1, 4}}, {10, {0, 2, 0}}, {12, {0, 2, 2}}, {13, {1, 0, 0}}, {25, {1, 2, 2}}}},
      {1, 0, 8, {{7, {0, 0, 7}}, {8, {1, 0, 0}}, {17, {2, 0, 1}}}},
      {1, 1, 11, {{7, {0, 0, 7}}, {8, {0, 1, 0}}, {10, {0, 1, 2}}, {11, {1, 0, 0}}}},
  };
  for (const LayoutCase& c : cases) {
    Settings s;
    PresetValues(s);
    s.NUMINDS = 3;
    s.NUMLOCI = 3;
    s.LINES = 2;
    s.LABEL = 1;
    s.POPDATA = 1;
    s.POPFLAG = 0;
    s.PHENOTYPE = 0;
    s.EXTRACOLS = 0;
    s.ONEROWPERIND = c.oneRow;
    s.PHASEINFO = c.phase;
    s.MARKERNAMES = 1;
    s.MAPDISTANCES = c.phase;
    const RowLayout layout = RowLayoutOf(s);
    EXPECT_EQ(layout.individualTokens, c.individualTokens);
    EXPECT_EQ(layout.headerRows, 1 + c.phase);
    EXPECT_EQ(layout.headerTokens, 3 * (1 + c.phase));
    EXPECT_EQ(layout.leadingTokens, 2);
    EXPECT_EQ(layout.copiesPerRow, c.oneRow != 0 ? 2 : 1);
    // The walk meets every place the seek gives, and says so at each row start.
    RowPlace walked = RowPlace::Of(layout, 0);
    for (std::int64_t token = 1; token < layout.total; ++token) {
      const bool rowStart = walked.Advance(layout);
      const RowPlace sought = RowPlace::Of(layout, token);
      ASSERT_EQ(walked.individual, sought.individual) << "token " << token;
      ASSERT_EQ(walked.row, sought.row) << "token " << token;
      ASSERT_EQ(walked.field, sought.field) << "token " << token;
      ASSERT_EQ(rowStart, sought.field == 0) << "token " << token;
    }
    for (const PlaceCase& want : c.places) {
      SCOPED_TRACE(testing::Message() << "one row " << c.oneRow << ", phase " << c.phase << ", token " << want.token);
      const RowPlace got = RowPlace::Of(layout, want.token);
      EXPECT_EQ(got.individual, want.place.individual);
      EXPECT_EQ(got.row, want.place.row);
      EXPECT_EQ(got.field, want.place.field);
    }
  }
}

}  // namespace
}  // namespace veltro

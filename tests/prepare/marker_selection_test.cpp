// Marker selection: which markers the rule keeps (cases worked out by hand
// on a few markers), and that applying it keeps each kept marker's
// genotypes, frequencies, ID and position together.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "prepare/marker_selection.h"
#include "prepare/prepare_error.h"

namespace veltro::prepare {
namespace {

// One marker in short form: its position in cM and its allele frequency in each of the two
// populations, whose difference is what the rule weighs.
struct Place {
  int autosome;
  double cm;
  double f1, f2;
};

struct SelectionCase {
  const char* name;
  std::vector<Place> markers;
  // One entry per marker in input order, 1 for kept and 0 for dropped.
  std::vector<char> expected;
};

std::vector<Marker> Markers(const std::vector<Place>& places) {
  std::vector<Marker> markers;
  for (std::size_t l = 0; l < places.size(); ++l) {
    Marker m;
    m.autosome = places[l].autosome;
    m.chromosome = std::to_string(m.autosome);
    m.cm = places[l].cm;
    // ID and bp follow from the index, the third marker being rs3 at bp 3000, so a survivor can be
    // recognised after the others are removed.
    m.id = "rs" + std::to_string(l + 1);
    m.bp = 1000 * static_cast<long long>(l + 1);
    markers.push_back(m);
  }
  return markers;
}

// Entry l belongs to marker l of Markers(places); the two lists are matched by index alone.
std::vector<PopulationValues> Frequencies(const std::vector<Place>& places) {
  std::vector<PopulationValues> p;
  for (const Place& place : places) p.push_back({place.f1, place.f2});
  return p;
}

TEST(MarkerSelection, KeepsInformativeMarkersSpacedOnTheMap) {
  // Rule: |f1 - f2| >= 0.1, kept markers at least 0.3 cM apart.
  const std::vector<SelectionCase> cases = {
      {"spaced and informative: all kept", {{1, 0.0, 0.2, 0.6}, {1, 0.5, 0.3, 0.1}, {1, 1.0, 0.9, 0.4}}, {1, 1, 1}},
      {"below the least difference dropped, at it kept", {{1, 0.0, 0.50, 0.45}, {1, 1.0, 0.40, 0.30}}, {0, 1}},
      {"the more informative of two close markers wins, whatever the order",
       {{1, 0.0, 0.5, 0.4}, {1, 0.1, 0.1, 0.9}}, {0, 1}},
      {"a tie goes to the first in map order", {{1, 0.0, 0.2, 0.5}, {1, 0.2, 0.5, 0.2}}, {1, 0}},
      {"greedy from the best: the middle one crowds out both neighbours",
       {{1, 0.0, 0.3, 0.5}, {1, 0.2, 0.1, 0.6}, {1, 0.4, 0.3, 0.5}}, {0, 1, 0}},
      {"exactly the least gap apart: both kept", {{1, 0.0, 0.2, 0.6}, {1, 0.3, 0.2, 0.6}}, {1, 1}},
      {"chromosomes apart: same cM, both kept", {{1, 5.0, 0.2, 0.6}, {2, 5.0, 0.2, 0.6}}, {1, 1}},
      {"a dropped marker does not crowd out another",
       {{1, 0.0, 0.1, 0.9}, {1, 0.25, 0.2, 0.6}, {1, 0.5, 0.2, 0.5}}, {1, 0, 1}},
  };
  const SelectionRule rule{0.1, 0.3};
  for (const SelectionCase& c : cases) {
    // In the greedy case the differences are 0.2, 0.5 and 0.2: the middle marker is taken first,
    // and both others lie 0.2 cM from it, under 0.3. In the last case the second marker falls to
    // the first, 0.25 cM away, and the third stays because only kept markers count.
    EXPECT_EQ(ChooseMarkers(Markers(c.markers), Frequencies(c.markers), rule), c.expected) << c.name;
  }
}

TEST(MarkerSelection, AppliedRuleKeepsEachMarkersDataTogetherAndCountsReasons) {
  // The differences are 0.02, 0.5, 0.3 and 0.8. The first is below 0.1, the third lies 0.1 cM from
  // the better second, and the fourth is alone on chromosome 2, which leaves rs2 and rs4.
  const std::vector<Place> places = {{1, 0.0, 0.50, 0.48}, {1, 0.1, 0.2, 0.7}, {1, 0.2, 0.3, 0.6}, {2, 0.0, 0.9, 0.1}};
  InputData data;
  data.samples.resize(2);
  data.markers = Markers(places);
  data.genotypes = {10, 11, 20, 21, 30, 31, 40, 41};  // marker * 2 + sample: recognisable values
  std::vector<PopulationValues> p = Frequencies(places);
  // Shrinks data and p in place, so every check below uses the new indices: p[1] is rs4, once at
  // index 3.
  const MarkerSelection s = SelectMarkers({0.1, 0.3}, data, p);
  ASSERT_EQ(data.markers.size(), 2u);
  EXPECT_EQ(data.markers[0].id, "rs2");
  EXPECT_EQ(data.markers[0].bp, 2000);
  EXPECT_EQ(data.markers[1].id, "rs4");
  EXPECT_EQ(data.genotypes, (std::vector<std::uint8_t>{20, 21, 40, 41}));
  EXPECT_DOUBLE_EQ(p[1][0], 0.9);
  EXPECT_EQ(s.input, 4);
  EXPECT_EQ(s.uninformative, 1);
  EXPECT_EQ(s.tooClose, 1);
  EXPECT_TRUE(s.Thinned());
  // A tolerance, because 0.7 - 0.2 in binary need not be exactly 0.5.
  EXPECT_NEAR(s.difference[0], 0.5, 1e-12);
  EXPECT_EQ(s.gapCm, (std::vector<double>{-1.0, -1.0}));  // each the first of its chromosome
  const std::vector<std::string> log = SelectionLog(s);
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[1], "  kept 2 of 4; dropped 1 with |f1 - f2| below 0.1, 1 within 0.3 cM of a more informative marker");
}

TEST(MarkerSelection, RefusesToKeepNothing) {
  // Differences of 0.05 and 0, both below 0.1, so spacing never comes into play.
  const std::vector<Place> places = {{1, 0.0, 0.5, 0.45}, {1, 1.0, 0.3, 0.3}};
  InputData data;
  data.samples.resize(1);
  data.markers = Markers(places);
  data.genotypes = {0, 0};
  std::vector<PopulationValues> p = Frequencies(places);
  try {
    SelectMarkers({0.1, 0.3}, data, p);
    // Reached only if nothing was thrown; it records a failure and returns from the test.
    FAIL() << "no error";
  } catch (const PrepareError& error) {
    EXPECT_NE(std::string(error.what()).find("keeps none of 2 markers"), std::string::npos) << error.what();
    EXPECT_NE(std::string(error.what()).find("--all-markers"), std::string::npos) << error.what();
  }
  // The refusal must come before anything is removed, leaving the caller's markers as they were.
  EXPECT_EQ(data.markers.size(), 2u);
}

}  // namespace
}  // namespace veltro::prepare

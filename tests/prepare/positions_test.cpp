// Genetic positions that cannot be right: a map value that is not a finite
// number is refused with its line; chromosomes whose markers span an
// implausible length are warned about.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "prepare/genetic_map.h"
#include "prepare/marker_checks.h"
#include "prepare/prepare_error.h"

namespace veltro::prepare {
namespace {

TEST(PreparePositions, AMapValueThatIsNoFiniteNumberIsRefusedWithItsLine) {
  const std::pair<const char*, const char*> cases[] = {
      {"1 1000 0.5\n1 2000 nan\n", "x.map line 2: cM \"nan\" is not a number"},
      {"1 1000 inf\n", "x.map line 1: cM \"inf\" is not a number"},
      {"chr bp cM\n1 1000 -inf\n", "x.map line 2: cM \"-inf\" is not a number"},
      {"1 rs1 NaN 1000\n", "x.map line 1: cM \"NaN\" is not a number"},
  };
  for (const auto& [text, message] : cases) {
    std::istringstream in(text);
    try {
      ReadGeneticMap(in, "x.map");
      // Reached only when nothing was thrown. It records the failure without ending the test, so
      // the remaining cases still run.
      ADD_FAILURE() << "accepted " << text;
    } catch (const PrepareError& error) {
      EXPECT_EQ(std::string(error.what()), message);
    }
  }
}

// Markers in the order given, which matters because a span runs from a chromosome's first marker
// to its last. Only the fields set here are filled in; the others keep their defaults.
std::vector<Marker> Markers(const std::vector<std::pair<int, double>>& autosomeCm) {
  std::vector<Marker> markers;
  for (const auto& [autosome, cm] : autosomeCm) {
    Marker m;
    m.autosome = autosome;
    m.chromosome = "chr" + std::to_string(autosome);
    m.cm = cm;
    markers.push_back(m);
  }
  return markers;
}

TEST(PreparePositions, ChromosomesSpanningLessThanTenOrMoreThanFiveHundredCmAreWarned) {
  // 1: Morgans; 2: zeros; 3: one marker; 4, 5: the bounds themselves; 6: too long.
  const std::vector<Marker> markers =
      Markers({{1, 0.01}, {1, 2.5}, {2, 0}, {2, 0}, {3, 40}, {4, 5}, {4, 15}, {5, 0}, {5, 500}, {6, 1}, {6, 601}});
  const std::string morgans = " (positions in Morgans, or a map of zeros?)";
  // Compares the whole list, so a warning for chromosome 4 or 5, or a change of order, fails too.
  EXPECT_EQ(UnusualChromosomeSpans(markers, "x.map"),
            (std::vector<std::string>{
                "x.map: chromosome chr1 spans 2.49 cM from its first to its last marker, outside 10 to 500 cM" + morgans,
                "x.map: chromosome chr2 spans 0 cM from its first to its last marker, outside 10 to 500 cM" + morgans,
                "x.map: chromosome chr3 spans 0 cM from its first to its last marker, outside 10 to 500 cM" + morgans,
                "x.map: chromosome chr6 spans 600 cM from its first to its last marker, outside 10 to 500 cM "
                "(positions in another unit?)"}));
}

}  // namespace
}  // namespace veltro::prepare

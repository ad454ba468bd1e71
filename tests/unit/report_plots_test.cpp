// The report's plots at scale: which dots are drawn, where the labels go,
// and a QQ panel per statistic.
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <string>
#include <vector>

#include "report/run_results.h"
#include "report/svg_plots.h"

namespace veltro {
namespace {

// loci loci on one chromosome, 0.001 cM apart, every statistic 0 except
// each tailEvery-th locus at |z| = 3 (p = 0.0027, in the upper tail).
RunResults Flat(int loci, int tailEvery) {
  RunResults results;
  results.bothGroups = true;
  std::vector<double> z;
  for (int l = 0; l < loci; ++l) {
    results.loci.push_back(LocusPlace{"1", 0.001 * l, -1, "rs" + std::to_string(l + 1)});
    z.push_back(l % tailEvery == tailEvery - 1 ? (l % 2 == 0 ? 3.0 : -3.0) : 0.0);
  }
  for (const char* key : {"cases", "controls", "casecontrol"}) results.statistics.push_back(Statistic{key, key, z, {}});
  return results;
}

std::size_t DotsIn(const std::string& svg) {
  std::size_t dots = 0;
  for (std::size_t at = svg.find("h0"); at != std::string::npos; at = svg.find("h0", at + 1)) ++dots;
  return dots;
}

struct Label {
  double x, y;
  std::string text;
};

// Every text element of svg, with its place.
std::vector<Label> Labels(const std::string& svg) {
  std::vector<Label> labels;
  for (std::size_t at = svg.find("<text x=\""); at != std::string::npos; at = svg.find("<text x=\"", at + 1)) {
    const std::size_t x = at + 9, y = svg.find("y=\"", x) + 3, open = svg.find('>', at) + 1;
    const std::string text = svg.substr(open, svg.find('<', open) - open);
    labels.push_back({std::stod(svg.substr(x)), std::stod(svg.substr(y)), text});
  }
  return labels;
}

std::vector<Label> LabelsReading(const std::string& svg, const std::string& text) {
  std::vector<Label> found;
  for (const Label& label : Labels(svg)) {
    if (label.text == text) found.push_back(label);
  }
  return found;
}

// Every tail locus is drawn; the 99,000 at p = 1 lie on one line and keep
// at most one dot per 2-pixel cell of it (the Manhattan plot is 744 pixels
// wide, a QQ panel 224).
TEST(Plots, EveryTailDotIsDrawnAndTheRestThinnedToThePixelGrid) {
  const RunResults results = Flat(100000, 100);
  const std::string manhattan = ManhattanSvg(results, results.statistics.back());
  EXPECT_GE(DotsIn(manhattan), 1000u + 1u);
  EXPECT_LE(DotsIn(manhattan), 1000u + 744u / 2u + 2u);
  const std::string qq = QqSvg(results);
  EXPECT_GE(DotsIn(qq), 3u * (1000u + 1u));
  EXPECT_LE(DotsIn(qq), 3u * (1000u + 224u / 2u + 2u));
  EXPECT_LT(manhattan.size() + qq.size(), 200000u);
  // The same results, the same bytes.
  EXPECT_EQ(ManhattanSvg(results, results.statistics.back()), manhattan);
  EXPECT_EQ(QqSvg(results), qq);
}

TEST(Plots, LabelsStayInTheMarginsApartFromTheDotsAndEachOther) {
  RunResults results = Flat(2000, 10);
  // Null maxima all alike: the 5 % and 1 % thresholds fall on one line.
  results.statistics.back().nullMaxima.assign(199, 4.0);
  const std::string svg = ManhattanSvg(results, results.statistics.back());
  const auto five = LabelsReading(svg, "5% genome-wide"), one = LabelsReading(svg, "1% genome-wide");
  ASSERT_EQ(five.size(), 1u);
  ASSERT_EQ(one.size(), 1u);
  const double plotRight = 900 - 96;
  EXPECT_GT(five[0].x, plotRight);
  EXPECT_GT(one[0].x, plotRight);
  EXPECT_GE(std::fabs(five[0].y - one[0].y), 11.0);
  // The top locus (the first at |z| = 3) is named above the plot's top, 44.
  const auto top = LabelsReading(svg, "rs10 (chr 1)");
  ASSERT_EQ(top.size(), 1u);
  EXPECT_LT(top[0].y, 44.0);

  // Chromosome names that would touch are left out: 60 one-locus
  // chromosomes named 10 to 69 leave 12.6 pixels apiece, too little for two
  // digits (13 pixels) and a gap of 4.
  RunResults many = Flat(60, 1);
  for (int l = 0; l < 60; ++l) many.loci[static_cast<std::size_t>(l)].chromosome = std::to_string(l + 10);
  std::vector<double> xs;
  for (const Label& label : Labels(ManhattanSvg(many, many.statistics.back()))) {
    if (label.y > 280 && label.text != "chromosome") xs.push_back(label.x);  // under the axis
  }
  ASSERT_GE(xs.size(), 10u);
  EXPECT_LT(xs.size(), 60u);
  for (std::size_t i = 1; i < xs.size(); ++i) EXPECT_GE(xs[i] - xs[i - 1], 2 * 6.5 + 4) << i;
}

// One panel per statistic, each with an axis of its own: a strong
// case-control signal does not squash the others.
TEST(Plots, EachStatisticHasAQqPanelOnItsOwnScale) {
  RunResults results = Flat(1000, 100);
  results.statistics.back().z[500] = 12.0;  // -log10 p = 32.6
  const std::string svg = QqSvg(results);
  std::vector<std::string> panels;
  for (std::size_t at = svg.find("<g "); at != std::string::npos; at = svg.find("<g ", at + 1)) {
    panels.push_back(svg.substr(at, svg.find("</g>", at) - at));
  }
  ASSERT_EQ(panels.size(), 3u);
  // The axes of a flat panel end below 10; the case-control one reaches
  // 32.6 and ends at 40.
  for (std::size_t s = 0; s < 2; ++s) EXPECT_EQ(panels[s].find(">10</text>"), std::string::npos) << s;
  EXPECT_NE(panels[2].find(">40</text>"), std::string::npos);
  for (std::size_t s = 0; s < 3; ++s) EXPECT_NE(panels[s].find(results.statistics[s].title), std::string::npos);
}

}  // namespace
}  // namespace veltro

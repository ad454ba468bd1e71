#include "prepare/genetic_map.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "prepare/prepare_error.h"
#include "prepare/text_table.h"

namespace veltro::prepare {
namespace {

enum class Layout { kChrBpCm, kChrBpRateCm, kPlinkMap };

std::string RealText(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", value);
  return text;
}

// Whether text reads whole as a number, NaN and infinities among them, so
// that a first line holding them is taken for a map point (and refused), not
// for a header.
bool IsNumber(const std::string& text) {
  char* end = nullptr;
  std::strtod(text.c_str(), &end);
  return !text.empty() && *end == '\0';
}

// The layout from the first line of the file; header tells whether that line
// is a header (and so not a map point).
Layout LayoutOf(const TextTable& table, const std::vector<std::string>& fields, bool& header) {
  if (fields.size() == 3) {
    header = !IsNumber(fields[1]) || !IsNumber(fields[2]);
    return Layout::kChrBpCm;
  }
  if (fields.size() == 4) {
    header = !IsNumber(fields[1]) && !IsNumber(fields[3]);
    return header ? Layout::kChrBpRateCm : Layout::kPlinkMap;
  }
  throw PrepareError(table.Where() + "expected 3 columns (chr bp cM) or 4 (chr bp rate cM under a header, or a "
                     "PLINK .map: chr ID cM bp), found " + std::to_string(fields.size()));
}

MapPoint PointOf(const TextTable& table, const std::vector<std::string>& fields, Layout layout) {
  const std::string& bp_text = layout == Layout::kPlinkMap ? fields[3] : fields[1];
  const std::string& cm_text = layout == Layout::kChrBpCm ? fields[2] : (layout == Layout::kPlinkMap ? fields[2] : fields[3]);
  MapPoint point;
  if (!ParseInteger(bp_text, point.bp) || point.bp < 0) {
    throw PrepareError(table.Where() + "bp " + Quoted(bp_text) + " is not a position");
  }
  if (!ParseReal(cm_text, point.cm)) throw PrepareError(table.Where() + "cM " + Quoted(cm_text) + " is not a number");
  return point;
}

}  // namespace

GeneticMap ReadGeneticMap(std::istream& in, const std::string& name) {
  TextTable table(in, name);
  GeneticMap map;
  map.name = name;
  Layout layout = Layout::kChrBpCm;
  size_t columns = 0;
  for (std::vector<std::string> fields; table.Next(fields);) {
    if (columns == 0) {
      bool header = false;
      layout = LayoutOf(table, fields, header);
      columns = fields.size();
      if (header) continue;
    }
    if (fields.size() != columns) {
      throw PrepareError(table.Where() + "expected " + std::to_string(columns) + " columns as on the first line, found " +
                         std::to_string(fields.size()));
    }
    const int autosome = AutosomeNumber(fields[0]);
    if (autosome == 0) continue;
    const MapPoint point = PointOf(table, fields, layout);
    std::vector<MapPoint>& points = map.points[autosome];
    if (!points.empty() && (point.bp < points.back().bp || point.cm < points.back().cm)) {
      throw PrepareError(table.Where() + "chromosome " + fields[0] + " at bp " + std::to_string(point.bp) + ", cM " +
                         RealText(point.cm) + " comes after bp " + std::to_string(points.back().bp) + ", cM " +
                         RealText(points.back().cm) + "; expected both to increase along the chromosome");
    }
    points.push_back(point);
  }
  return map;
}

GeneticMap ReadGeneticMapFile(const std::string& path) {
  std::ifstream in = OpenTextFile(path);
  return ReadGeneticMap(in, path);
}

long long PlaceMarkers(const GeneticMap& map, std::vector<Marker>& markers) {
  long long beyond = 0;
  for (Marker& marker : markers) {
    const auto found = map.points.find(marker.autosome);
    if (found == map.points.end()) {
      throw PrepareError(map.name + ": no map positions on chromosome " + marker.chromosome + " (marker " + marker.id +
                         " at bp " + std::to_string(marker.bp) + ")");
    }
    const std::vector<MapPoint>& points = found->second;
    const auto after = std::upper_bound(points.begin(), points.end(), marker.bp,
                                        [](long long bp, const MapPoint& point) { return bp < point.bp; });
    if (after == points.begin() || after == points.end()) {
      const MapPoint& end = after == points.begin() ? points.front() : points.back();
      beyond += end.bp != marker.bp;
      marker.cm = end.cm;
      continue;
    }
    const MapPoint& left = *(after - 1);
    const MapPoint& right = *after;
    marker.cm = left.cm + static_cast<double>(marker.bp - left.bp) * (right.cm - left.cm) /
                              static_cast<double>(right.bp - left.bp);
  }
  return beyond;
}

}  // namespace veltro::prepare

// Genetic maps, in three common layouts told apart by their columns:
//  - "chr bp cM", three columns, with or without a header line;
//  - "chr bp rate cM", four columns under a header line (the rate in cM/Mb
//    is not used, the cumulative cM is);
//  - a PLINK .map, "chr ID cM bp", four columns without a header line.
// Chromosomes are matched by autosome number ("chr1" and "1" are the same);
// lines of other chromosomes are passed over.
#pragma once

#include <istream>
#include <map>
#include <string>
#include <vector>

#include "prepare/input_data.h"

namespace veltro::prepare {

struct MapPoint {
  long long bp = 0;
  double cm = 0.0;
};

struct GeneticMap {
  std::string name;                              // the file, for messages
  std::map<int, std::vector<MapPoint>> points;   // per autosome, by bp
};

// Throws PrepareError naming the line for a line with another column count
// than the first, a position or cM that is not a finite number (a first line
// of "nan" or "inf" is no header), or a cM that decreases along a chromosome.
GeneticMap ReadGeneticMap(std::istream& in, const std::string& name);
GeneticMap ReadGeneticMapFile(const std::string& path);

// Sets the cM of every marker by linear interpolation in bp between the
// map's points around it; a marker beyond the first or last point of its
// chromosome takes that point's cM. Returns how many markers lay beyond.
// Throws PrepareError when the map has no point on a chromosome of the markers.
long long PlaceMarkers(const GeneticMap& map, std::vector<Marker>& markers);

}  // namespace veltro::prepare

// Genetic maps: per line a chromosome, a position in bp and a cumulative
// position in cM, plain or gzipped, in whichever common layout:
//  - under a header line, the columns are found by their names (chromosome:
//    chr, chrom, chromosome; bp: pos, position, bp, NAME(bp), ...; cM: cM,
//    genetic_map, NAME(cM), ...); other columns (a rate in cM/Mb, an ID) are
//    not used. So "chr bp cM", "pos chr cM", "chr bp rate cM" and "chr ID cM
//    pos" all read as they are named; a header without a chromosome column
//    ("position COMBINED_rate(cM/Mb) Genetic_Map(cM)") takes the chromosome
//    from the file name ("genetic_map_chr7_b37.txt");
//  - without one, three columns are "chr bp cM" or "bp chr cM", told apart by
//    which column holds chromosome names and which positions that never
//    decrease along a chromosome (chromosome first when both could); four
//    columns are a PLINK .map, "chr ID cM bp", unless the values show
//    "chr bp rate cM".
// Chromosomes are matched by autosome number ("chr1" and "1" are the same);
// lines of other chromosomes are passed over. A map may come in several files,
// one or more chromosomes each (the per-chromosome files of a folder).
#pragma once

#include <istream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "prepare/input_data.h"

namespace veltro::prepare {

struct MapPoint {
  long long bp = 0;
  double cm = 0.0;
};

struct GeneticMap {
  std::string name;                              // the file, or the files joined, for messages
  std::string layout;                            // how the columns were read, for the log (empty for a join)
  std::map<int, std::vector<MapPoint>> points;   // per autosome, by bp
  std::set<std::string> passedOver;              // chromosomes of the file that are no autosome
};

// Reads a map from in; name is the file name used in messages (and for the
// chromosome of a map without a chromosome column). Throws PrepareError
// naming the line for a line with another column count than the first, a
// header that does not name one column each for the chromosome (unless the
// name gives it), bp and cM, a position or cM that is not a finite number (a
// first line of "nan" or "inf" is no header), or a bp or cM that decreases
// along a chromosome.
GeneticMap ReadGeneticMap(std::istream& in, const std::string& name);

// The same for a file, plain or gzipped (its layout then says "gzipped");
// throws PrepareError when it cannot be opened or decompressed.
GeneticMap ReadGeneticMapFile(const std::string& path);

// The map files a --map argument stands for: the file itself, or for a
// folder every file in it named *.map, *.gmap, *.txt or *.tsv, gzipped or not
// (.gz, .bgz), but hidden files and READMEs, in order of name; others holds the folder's other files, left
// out. Throws PrepareError for a folder that holds no map file.
struct MapFiles {
  std::vector<std::string> maps;
  std::vector<std::string> others;
  bool folder = false;  // the argument is a folder
};
MapFiles MapFilesOf(const std::string& argument);

// One line for the log: the file, its layout, its autosomes and points, and
// the chromosomes passed over.
std::string MapSummary(const GeneticMap& map);

// The same for the maps of a folder: how many, their layout when they share
// one, and what they hold together.
std::string FolderSummary(const std::vector<GeneticMap>& maps);

// The maps as one, named name. Throws PrepareError naming both files when two
// give points on the same autosome.
GeneticMap JoinMaps(std::vector<GeneticMap> maps, const std::string& name);

// Sets the cM of every marker by linear interpolation in bp between the
// map's points around it; a marker beyond the first or last point of its
// chromosome takes that point's cM. Returns how many markers lay beyond.
// Throws PrepareError when the map has no point on a chromosome of the markers.
long long PlaceMarkers(const GeneticMap& map, std::vector<Marker>& markers);

}  // namespace veltro::prepare

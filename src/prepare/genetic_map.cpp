#include "prepare/genetic_map.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <utility>

#include "prepare/compressed_text.h"
#include "prepare/prepare_error.h"
#include "prepare/text_table.h"

namespace veltro::prepare {
namespace {

// Lines of a file without a header read before its layout is chosen.
constexpr std::size_t kLayoutLines = 1000;

// Names listed in a log line before "...".
constexpr std::size_t kListed = 5;

enum class Role { kOther, kChromosome, kBp, kCm };

// Where the chromosome, bp and cM of a line are (from 0).
struct Columns {
  std::size_t count = 0;
  std::size_t chromosome = 0;
  std::size_t bp = 0;
  std::size_t cm = 0;
};

// How a file's lines are read.
struct Layout {
  Columns columns;
  std::string fileChromosome;  // the chromosome the file name gives, when no column holds it
};

// A line read ahead, with its number for messages.
struct Line {
  long long number = 0;
  std::vector<std::string> fields;
};

// The layouts of files without a header, in order of preference.
struct Guess {
  Columns columns;
  const char* name;
};
constexpr Guess kGuesses[] = {
    {{3, 0, 1, 2}, "chr bp cM"},
    {{3, 1, 0, 2}, "bp chr cM"},
    {{4, 0, 3, 2}, "a PLINK .map (chr ID cM bp)"},
    {{4, 0, 1, 3}, "chr bp rate cM"},
};

// Short form of a cM value for error messages; the map keeps the full double.
std::string RealText(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", value);
  return text;
}

std::string Joined(const std::vector<std::string>& names, const char* separator) {
  std::string text;
  for (const std::string& name : names) text += (text.empty() ? "" : separator) + name;
  return text;
}

// The first few names, then "..." for the rest.
std::string FirstNames(const std::vector<std::string>& names) {
  std::vector<std::string> shown(names.begin(), names.begin() + static_cast<long>(std::min(names.size(), kListed)));
  if (names.size() > kListed) shown.push_back("...");
  return Joined(shown, ", ");
}

// Whether text reads whole as a number, NaN and infinities among them, so
// that a first line holding them is taken for a map point (and refused), not
// for a header.
bool IsNumber(const std::string& text) {
  char* end = nullptr;
  std::strtod(text.c_str(), &end);
  return !text.empty() && *end == '\0';
}

bool EndsWith(const std::string& text, const std::string& tail) {
  return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

std::string Lowered(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// The role a header gives its column: "Genetic_Map(cM)" and "#chrom" name
// theirs, "Rate(cM/Mb)" and "ID" none that a map needs.
Role RoleOfName(const std::string& header) {
  std::string name = Lowered(header);
  if (!name.empty() && name[0] == '#') name.erase(0, 1);
  for (const char* chromosome : {"chr", "chrom", "chromosome"}) {
    if (name == chromosome) return Role::kChromosome;
  }
  for (const char* bp : {"pos", "position", "bp", "base_pair", "physical_position"}) {
    if (name == bp) return Role::kBp;
  }
  if (EndsWith(name, "(bp)")) return Role::kBp;
  for (const char* cm : {"cm", "genetic_map", "genetic_position"}) {
    if (name == cm) return Role::kCm;
  }
  return EndsWith(name, "(cm)") ? Role::kCm : Role::kOther;
}

const char* RoleText(Role role) {
  switch (role) {
    case Role::kChromosome: return "chromosome (chr, chrom or chromosome)";
    case Role::kBp: return "bp (pos, position, bp or NAME(bp))";
    case Role::kCm: return "cM (cM, genetic_map or NAME(cM))";
    case Role::kOther: break;
  }
  return "";
}

// A first line is a header when it names a column a map needs, or when it
// holds no number at all.
bool IsHeader(const std::vector<std::string>& fields) {
  bool number = false;
  for (const std::string& field : fields) {
    if (RoleOfName(field) != Role::kOther) return true;
    number = number || IsNumber(field);
  }
  return !number;
}

std::string LayoutText(const Layout& layout) {
  const Columns& columns = layout.columns;
  const std::string chromosome = layout.fileChromosome.empty()
                                     ? "chromosome in column " + std::to_string(columns.chromosome + 1)
                                     : "chromosome " + layout.fileChromosome + " from the file name";
  return chromosome + ", bp in column " + std::to_string(columns.bp + 1) + ", cM in column " +
         std::to_string(columns.cm + 1);
}

// The chromosome a file name gives as "chrN" (N a number, X or Y, then no
// letter or digit), as maps of one chromosome without a chromosome column
// are named ("genetic_map_chr7_b37.txt"); empty when it gives none, or two.
std::string ChromosomeOfFileName(const std::string& path) {
  const std::string name = Lowered(std::filesystem::path(path).filename().string());
  std::string found;
  for (std::size_t at = name.find("chr"); at != std::string::npos; at = name.find("chr", at + 1)) {
    std::size_t end = at + 3;
    while (end < name.size() && std::isdigit(static_cast<unsigned char>(name[end]))) ++end;
    if (end == at + 3 && end < name.size() && (name[end] == 'x' || name[end] == 'y')) ++end;
    if (end == at + 3 || (end < name.size() && std::isalnum(static_cast<unsigned char>(name[end])))) continue;
    std::string chromosome = name.substr(at + 3, end - at - 3);
    if (chromosome == "x" || chromosome == "y") chromosome[0] = static_cast<char>(std::toupper(chromosome[0]));
    if (!found.empty() && found != chromosome) return "";
    found = chromosome;
  }
  return found;
}

// The columns a header names; without a chromosome column, the chromosome
// of the file name.
Layout LayoutOfHeader(const TextTable& table, const std::string& name, const std::vector<std::string>& fields,
                      std::string& text) {
  Layout layout;
  Columns& columns = layout.columns;
  columns.count = fields.size();
  std::map<Role, std::size_t> found;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    const Role role = RoleOfName(fields[i]);
    if (role == Role::kOther) continue;
    const auto [at, fresh] = found.emplace(role, i);
    if (!fresh) {
      throw PrepareError(table.Where() + "the header names two " + RoleText(role) + " columns, " +
                         Quoted(fields[at->second]) + " (column " + std::to_string(at->second + 1) + ") and " +
                         Quoted(fields[i]) + " (column " + std::to_string(i + 1) + ")");
    }
  }
  if (found.count(Role::kChromosome) == 0) layout.fileChromosome = ChromosomeOfFileName(name);
  for (const Role role : {Role::kChromosome, Role::kBp, Role::kCm}) {
    if (found.count(role) == 0 && (role != Role::kChromosome || layout.fileChromosome.empty())) {
      throw PrepareError(table.Where() + "the header names no " + RoleText(role) + " column" +
                         (role == Role::kChromosome ? " and the file name no chromosome (chrN)" : "") + "; found " +
                         Quoted(Joined(fields, " ")));
    }
  }
  columns.chromosome = found[Role::kChromosome];
  columns.bp = found[Role::kBp];
  columns.cm = found[Role::kCm];
  text = "header line " + Quoted(Joined(fields, " ")) + ": " + LayoutText(layout);
  return layout;
}

// Whether text can name a chromosome: any text that is no number ("chr1",
// "X", "6_ssto_hap7"), or a number from 1 to 26 (PLINK numbers X, Y, XY
// and MT 23 to 26).
bool IsChromosomeName(const std::string& text) {
  long long number = 0;
  return !IsNumber(text) || (ParseInteger(text, number) && number >= 1 && number <= 26);
}

// Whether every line fits the columns: a chromosome name where the
// chromosome is, a position that never decreases along it where the bp is.
bool Fits(const Columns& columns, const std::vector<Line>& lines) {
  const std::string* chromosome = nullptr;
  long long lastBp = 0;
  for (const Line& line : lines) {
    if (line.fields.size() != columns.count) return false;
    long long bp = 0;
    if (!IsChromosomeName(line.fields[columns.chromosome]) || !ParseInteger(line.fields[columns.bp], bp) || bp < 0) {
      return false;
    }
    if (chromosome != nullptr && *chromosome == line.fields[columns.chromosome] && bp < lastBp) return false;
    chromosome = &line.fields[columns.chromosome];
    lastBp = bp;
  }
  return true;
}

// The layout of a file without a header, from its first lines: the first
// guess of their column count that fits them, else the first of that count
// (whose reading then names the line that does not fit).
Layout LayoutOfValues(const TextTable& table, const std::vector<Line>& lines, std::string& text) {
  const Guess* chosen = nullptr;
  for (const Guess& guess : kGuesses) {
    if (guess.columns.count != lines[0].fields.size()) continue;
    if (chosen == nullptr) chosen = &guess;
    if (Fits(guess.columns, lines)) {
      chosen = &guess;
      break;
    }
  }
  if (chosen == nullptr) {
    throw PrepareError(table.Where(lines[0].number) +
                       "expected a header line naming the chromosome, bp and cM columns, or without one 3 columns "
                       "(chr bp cM, or bp chr cM) or 4 (a PLINK .map, chr ID cM bp, or chr bp rate cM); found " +
                       std::to_string(lines[0].fields.size()) + " columns");
  }
  const Layout layout = {chosen->columns, ""};
  text = std::string("no header line; ") + chosen->name + ": " + LayoutText(layout);
  return layout;
}

// Adds the point of one line; where names the line for messages.
void AddPoint(const std::string& where, const std::vector<std::string>& fields, const Layout& layout,
              GeneticMap& map) {
  const Columns& columns = layout.columns;
  if (fields.size() != columns.count) {
    throw PrepareError(where + "expected " + std::to_string(columns.count) + " columns as on the first line, found " +
                       std::to_string(fields.size()));
  }
  const std::string& chromosome =
      layout.fileChromosome.empty() ? fields[columns.chromosome] : layout.fileChromosome;
  const int autosome = AutosomeNumber(chromosome);
  if (autosome == 0) {
    map.passedOver.insert(chromosome);
    return;
  }
  const std::string& bpText = fields[columns.bp];
  const std::string& cmText = fields[columns.cm];
  MapPoint point;
  if (!ParseInteger(bpText, point.bp) || point.bp < 0) {
    throw PrepareError(where + "bp " + Quoted(bpText) + " is not a position");
  }
  if (!ParseReal(cmText, point.cm)) throw PrepareError(where + "cM " + Quoted(cmText) + " is not a number");
  std::vector<MapPoint>& points = map.points[autosome];
  if (!points.empty() && (point.bp < points.back().bp || point.cm < points.back().cm)) {
    throw PrepareError(where + "chromosome " + chromosome + " at bp " + std::to_string(point.bp) + ", cM " +
                       RealText(point.cm) + " comes after bp " + std::to_string(points.back().bp) + ", cM " +
                       RealText(points.back().cm) + "; expected both to increase along the chromosome");
  }
  points.push_back(point);
}

// Map names of a folder: not hidden, no README (some packed maps come with
// a README.txt).
bool IsMapFileName(const std::string& fileName) {
  std::string name = Lowered(fileName);
  if (name[0] == '.' || name.rfind("readme", 0) == 0) return false;
  for (const char* compressed : {".gz", ".bgz"}) {
    if (EndsWith(name, compressed)) name.erase(name.size() - std::string(compressed).size());
  }
  for (const char* map : {".map", ".gmap", ".txt", ".tsv"}) {
    if (EndsWith(name, map)) return true;
  }
  return false;
}

// What some maps hold, for the log.
struct Contents {
  std::set<std::string> layouts;
  std::set<int> autosomes;
  long long points = 0;
  std::set<std::string> passedOver;
};

void Tally(const GeneticMap& map, Contents& contents) {
  contents.layouts.insert(map.layout);
  for (const auto& [autosome, points] : map.points) {
    contents.autosomes.insert(autosome);
    contents.points += static_cast<long long>(points.size());
  }
  contents.passedOver.insert(map.passedOver.begin(), map.passedOver.end());
}

// "chromosome 20", "chromosomes 1-22", "chromosomes 1-3, 5", "no autosome".
std::string AutosomesText(const std::set<int>& autosomes) {
  std::vector<std::string> runs;
  for (auto at = autosomes.begin(); at != autosomes.end();) {
    const int first = *at;
    int last = first;
    while (++at != autosomes.end() && *at == last + 1) ++last;
    runs.push_back(std::to_string(first) + (last > first ? "-" + std::to_string(last) : ""));
  }
  if (runs.empty()) return "no autosome";
  return (autosomes.size() == 1 ? "chromosome " : "chromosomes ") + Joined(runs, ", ");
}

// "chromosomes 1-22, 3300000 points; passed over chromosome X".
std::string ContentsText(const Contents& contents) {
  std::string text = AutosomesText(contents.autosomes) + ", " + std::to_string(contents.points) +
                     (contents.points == 1 ? " point" : " points");
  if (contents.passedOver.empty()) return text;
  return text + "; passed over chromosome" + (contents.passedOver.size() == 1 ? " " : "s ") +
         FirstNames({contents.passedOver.begin(), contents.passedOver.end()});
}

}  // namespace

GeneticMap ReadGeneticMap(std::istream& in, const std::string& name) {
  TextTable table(in, name);
  GeneticMap map;
  map.name = name;
  std::vector<Line> ahead(1);
  if (!table.Next(ahead[0].fields)) {
    map.layout = "no lines";
    return map;
  }
  Layout layout;
  if (IsHeader(ahead[0].fields)) {
    layout = LayoutOfHeader(table, name, ahead[0].fields, map.layout);
    ahead.clear();
  } else {
    ahead[0].number = table.Lines().lines;
    for (Line line; ahead.size() < kLayoutLines && table.Next(line.fields);) {
      line.number = table.Lines().lines;
      ahead.push_back(line);
    }
    layout = LayoutOfValues(table, ahead, map.layout);
  }
  for (const Line& line : ahead) AddPoint(table.Where(line.number), line.fields, layout, map);
  for (std::vector<std::string> fields; table.Next(fields);) AddPoint(table.Where(), fields, layout, map);
  return map;
}

GeneticMap ReadGeneticMapFile(const std::string& path) {
  CompressedText text(path);
  GeneticMap map = ReadGeneticMap(text.Stream(), path);
  if (text.Compressed()) map.layout = "gzipped; " + map.layout;
  return map;
}

MapFiles MapFilesOf(const std::string& argument) {
  namespace fs = std::filesystem;
  std::error_code error;
  if (!fs::is_directory(argument, error)) return {{argument}, {}, false};
  MapFiles files;
  files.folder = true;
  for (fs::directory_iterator entry(argument, error), end; !error && entry != end; entry.increment(error)) {
    const std::string fileName = entry->path().filename().string();
    const bool map = entry->is_regular_file(error) && IsMapFileName(fileName);
    (map ? files.maps : files.others).push_back((fs::path(argument) / fileName).string());
  }
  if (error) throw PrepareError("cannot read the folder " + argument + SystemReason(error.value()));
  std::sort(files.maps.begin(), files.maps.end());
  std::sort(files.others.begin(), files.others.end());
  if (files.maps.empty()) {
    throw PrepareError(argument + ": a folder without map files (named *.map, *.gmap, *.txt or *.tsv, gzipped or " +
                       "not); found " + (files.others.empty() ? "nothing" : FirstNames(files.others)));
  }
  return files;
}

std::string MapSummary(const GeneticMap& map) {
  Contents contents;
  Tally(map, contents);
  return map.name + " (" + map.layout + "): " + ContentsText(contents);
}

std::string FolderSummary(const std::vector<GeneticMap>& maps) {
  Contents contents;
  for (const GeneticMap& map : maps) Tally(map, contents);
  const std::string files = std::to_string(maps.size()) + (maps.size() == 1 ? " map file" : " map files");
  const std::string layouts = contents.layouts.size() == 1
                                  ? *contents.layouts.begin()
                                  : std::to_string(contents.layouts.size()) + " layouts, see prepare.log";
  return files + " (" + layouts + "): " + ContentsText(contents);
}

GeneticMap JoinMaps(std::vector<GeneticMap> maps, const std::string& name) {
  GeneticMap joined;
  joined.name = name;
  std::map<int, const std::string*> fileOf;
  for (GeneticMap& map : maps) {
    for (auto& [autosome, points] : map.points) {
      const auto [at, fresh] = fileOf.emplace(autosome, &map.name);
      if (!fresh) {
        throw PrepareError("chromosome " + std::to_string(autosome) + " is in two maps, " + *at->second + " and " +
                           map.name + "; give each chromosome in one map only");
      }
      joined.points[autosome] = std::move(points);
    }
    joined.passedOver.insert(map.passedOver.begin(), map.passedOver.end());
  }
  return joined;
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
    // Finds the first point strictly past the marker, so a marker exactly on a point has that
    // point on its left.
    const auto after = std::upper_bound(points.begin(), points.end(), marker.bp,
                                        [](long long bp, const MapPoint& point) { return bp < point.bp; });
    if (after == points.begin() || after == points.end()) {
      const MapPoint& end = after == points.begin() ? points.front() : points.back();
      // A marker outside the map takes the nearest end's cM and is counted; one exactly on the
      // last point also comes here but is not counted.
      beyond += end.bp != marker.bp;
      marker.cm = end.cm;
      continue;
    }
    const MapPoint& left = *(after - 1);
    const MapPoint& right = *after;
    // right.bp is above marker.bp and left.bp is not, so the divisor is positive even if the map
    // repeats a position. Between 1000 bp at 1.0 cM and 3000 bp at 2.0 cM, a marker at 1500 gets
    // 1.0 + 500 * 1.0 / 2000 = 1.25.
    marker.cm = left.cm + static_cast<double>(marker.bp - left.bp) * (right.cm - left.cm) /
                              static_cast<double>(right.bp - left.bp);
  }
  return beyond;
}

}  // namespace veltro::prepare

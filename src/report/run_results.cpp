/*
 * Rebuilds a finished run in memory from its log and result files, refusing a file whose bytes do
 * not match what the log recorded. LoadRunResults drives the steps in a fixed order: the log, the
 * settings it holds, the series files whose names and lengths follow from those settings, then the
 * places of the loci. The helpers share one RunResults, each filling its own part, and report
 * through a string that is empty on success, so the first problem ends the load. Written files
 * must appear in the log, while inputs are compared only where the log names them.
 */
#include "report/run_results.h"

#include <sys/stat.h>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <map>
#include <sstream>

#include "config/option_outputs.h"
#include "config/params.h"
#include "config/prepared_folder.h"
#include "input/reader.h"
#include "regression/regression_file.h"
#include "report/file_digest.h"
#include "report/text_file.h"

namespace veltro {
namespace {

// NaN compares unequal to everything, itself included, so a caller has to test for it with
// std::isnan or std::isfinite, not with ==.
constexpr double kUnknown = std::numeric_limits<double>::quiet_NaN();

// Checks that name, whose bytes on disk have digest, is a file the logged
// run wrote, byte for byte.
std::string CheckWritten(const std::string& name, const FileDigest& digest, const RunLog& log) {
  // The first record of that name decides. Size is compared as well as CRC so that the message can
  // say which of the two differs. The digest's readable flag is not looked at here; callers report
  // read errors before they come this far.
  for (const FileRecord& record : log.outputs) {
    if (record.name != name) continue;
    if (digest.bytes != record.bytes || digest.crc32 != record.crc32) {
      const std::string how = digest.bytes != record.bytes ? std::to_string(digest.bytes) + " bytes, the run wrote " +
                                                                 std::to_string(record.bytes)
                                                           : "the same size, other bytes";
      return "\"" + name + "\" is not the file the logged run wrote (" + how +
             "): a leftover of another run, or changed since";
    }
    return "";
  }
  return "\"" + name + "\" was not written by the run in the log: a leftover of an earlier run";
}

// Appends word to values; false when it is not a number.
bool ReadSeriesValue(const std::string& word, std::vector<double>& values) {
  // The value is appended even when the word is malformed, so the size of values is then the
  // position of the bad word, counted from 1, which ReadSeriesFile puts in its message. An empty
  // word would pass as 0, so callers pass non-empty words only.
  char* end = nullptr;
  values.push_back(std::strtod(word.c_str(), &end));
  return *end == '\0';
}

// A series file: count values (any number of them when count is negative),
// each a number, "nan", "inf" or "-inf". Read
// once, in buffers, for its values and its digest together.
std::string ReadSeriesFile(const std::string& folder, const std::string& name, int count, const RunLog& log,
                           std::vector<double>& values) {
  std::FILE* file = std::fopen(InFolder(folder, name).c_str(), "rb");
  if (file == nullptr) return "\"" + name + "\" is missing or unreadable";
  values.clear();
  FileDigest digest;
  std::vector<unsigned char> buffer(std::size_t{1} << 16);
  // The word lives outside the buffer loop because a number may straddle two reads: with "0.12" at
  // the end of one buffer and "5 " at the start of the next, it is completed to "0.125" before it
  // is converted.
  std::string word;
  unsigned char last = 0;
  bool numbers = true;
  for (std::size_t got; numbers && (got = std::fread(buffer.data(), 1, buffer.size(), file)) > 0;) {
    digest.crc32 = Crc32(digest.crc32, buffer.data(), got);
    digest.bytes += got;
    last = buffer[got - 1];
    for (std::size_t i = 0; numbers && i < got; ++i) {
      if (std::isspace(buffer[i]) == 0) {
        word += static_cast<char>(buffer[i]);
      } else if (!word.empty()) {
        numbers = ReadSeriesValue(word, values);
        // A word that failed is kept for the message below. For "0.5 1.2 x3" the third conversion
        // fails, and the text reads: value 3 is "x3".
        if (numbers) word.clear();
      }
    }
  }
  // A last word with no white space after it is still pending when the input ends, and is
  // converted here so that the count in the message includes it.
  if (numbers && !word.empty()) numbers = ReadSeriesValue(word, values);
  // The error flag has to be read before fclose, after which the stream may no longer be used.
  const bool readable = std::ferror(file) == 0;
  std::fclose(file);
  if (!readable) return "\"" + name + "\" is missing or unreadable";
  if (!numbers) {
    return "\"" + name + "\": value " + std::to_string(values.size()) + " is \"" + word + "\", expected a number";
  }
  // The final line feed shows that the last number is whole: a file cut from "1.25" to "1.2" would
  // still have the right count. An empty file fails this test too, even when any count is
  // accepted.
  const bool lineEnd = digest.bytes > 0 && last == '\n';
  if ((count >= 0 && static_cast<long long>(values.size()) != count) || !lineEnd) {
    return "\"" + name + "\" holds " + std::to_string(values.size()) + " values" +
           (lineEnd ? "" : " and no final line feed") + ", expected " + std::to_string(count) +
           " (truncated, or from a run with other settings)";
  }
  // The digest covers the whole file only at this point, since a malformed word stops the reading
  // early; that case has already returned above. Checking the count first gives a truncated file
  // the more telling message.
  return CheckWritten(name, digest, log);
}

// An input of the logged run, whose bytes now have digest, must still hold
// the bytes the run read.
std::string CheckUnchanged(const std::string& name, const FileDigest& digest, const RunLog& log) {
  // Unlike CheckWritten, a name the log does not list passes, and so does a digest that could not
  // be read: the caller finds out by itself whether the file opens. The loop goes on after a
  // match, so if a name is listed twice both records must agree with the file.
  for (const FileRecord& record : log.inputs) {
    if (record.name != name) continue;
    if (digest.readable && (digest.bytes != record.bytes || digest.crc32 != record.crc32)) {
      return "\"" + name + "\" has changed since the logged run read it (" + std::to_string(digest.bytes) +
             " bytes, the run read " + std::to_string(record.bytes) + ")";
    }
  }
  return "";
}

// Marker names and map distances from the head of the data file.
std::string ReadMapRows(const std::string& folder, const Settings& s, RunResults& results) {
  // Needs results.loci already sized to NUMLOCI, as the names are stored by index. The whole file
  // is digested before its head is parsed, so a changed file is reported as changed and not as
  // malformed.
  const std::string& name = s.DATAFILE;
  // The data file may take gigabytes: read on as many threads as the run had.
  const std::string changed =
      CheckUnchanged(name, DigestFile(InFolder(folder, name), results.log.threads), results.log);
  if (!changed.empty()) return changed;
  std::FILE* file = std::fopen(InFolder(folder, name).c_str(), "r");
  if (file == nullptr) return "data file \"" + name + "\" is missing or unreadable";
  std::vector<double> distances;
  std::string text;
  bool complete = true;
  // The row of names comes before the row of distances in the file, and each is read only when its
  // setting says it is there; with MARKERNAMES 0 the first field read is already a distance. Once
  // a field fails, complete keeps both loops from going on.
  for (int l = 0; complete && s.MARKERNAMES != 0 && l < s.NUMLOCI; ++l) {
    complete = ReadField(file, kNameWidth, text);
    if (complete) results.loci[static_cast<std::size_t>(l)].marker = text;
  }
  for (int l = 0; complete && s.MAPDISTANCES != 0 && l < s.NUMLOCI; ++l) {
    complete = ReadField(file, kNumberWidth, text);
    if (complete) distances.push_back(DecimalReal(text));
  }
  std::fclose(file);
  if (!complete) return "data file \"" + name + "\" ends before its rows of marker names and map distances";

  // Distances is either empty, when MAPDISTANCES is 0, or holds exactly NUMLOCI values, because an
  // incomplete row has returned above. PlaceLoci relies on this.
  results.chromosomes = PlaceLoci(distances, results.loci);
  return "";
}

std::vector<std::string> SplitTabs(const std::string& line) {
  std::vector<std::string> fields;
  std::istringstream in(line);
  for (std::string field; std::getline(in, field, '\t');) {
    // Dropping a carriage return lets files with CR LF line ends match the column names. An empty
    // field between two tabs is kept, but one after the last tab is not: "a", tab, tab, "b" gives
    // three fields, while "a", tab gives one. Code that indexes the result must therefore check
    // its length.
    if (!field.empty() && field.back() == '\r') field.pop_back();
    fields.push_back(field);
  }
  return fields;
}

// The leftmost matching column wins, whatever the order of names: for a header "marker", "id" and
// the names id, marker the result is 0. A name that must take precedence needs a search of its
// own, as unique_id has in ReadMarkerTable. Returns -1 when none matches.
int FindColumn(const std::vector<std::string>& header, std::initializer_list<const char*> names) {
  for (std::size_t i = 0; i < header.size(); ++i) {
    for (const char* name : names) {
      if (header[i] == name) return static_cast<int>(i);
    }
  }
  return -1;
}

// The lines of a file in turn, each with its line feed removed, and the
// digest of every byte read.
class DigestedLines {
 public:
  // A folder opens as no file.
  explicit DigestedLines(const std::string& path) : file_(std::fopen(path.c_str(), "rb")) {
    // Opening a folder for reading can succeed on POSIX systems and fail only at the first read,
    // so the kind of file is asked for here and opened() can be trusted to mean that there are
    // lines to try.
    struct stat status;
    if (file_ != nullptr && (::fstat(::fileno(file_), &status) != 0 || S_ISDIR(status.st_mode))) {
      std::fclose(file_);
      file_ = nullptr;
    }
  }
  ~DigestedLines() {
    if (file_ != nullptr) std::fclose(file_);
    // getline allocates and grows this buffer with malloc, so it is released with free, also when
    // no file was opened, since free accepts null.
    std::free(line_);
  }
  // The object owns the stream and the line buffer; a copy would close and free both a second
  // time.
  DigestedLines(const DigestedLines&) = delete;
  DigestedLines& operator=(const DigestedLines&) = delete;

  bool opened() const { return file_ != nullptr; }
  bool Next(std::string& line) {
    const ssize_t got = file_ == nullptr ? -1 : ::getline(&line_, &capacity_, file_);
    if (got <= 0) return false;
    const auto* bytes = reinterpret_cast<const unsigned char*>(line_);
    // The digest takes the bytes as they are on disk, before the line feed is removed below;
    // otherwise it could not agree with the CRC of the file in the log. The length from getline is
    // used throughout, so a zero byte inside a line does not shorten it.
    digest_.crc32 = Crc32(digest_.crc32, bytes, static_cast<std::size_t>(got));
    digest_.bytes += static_cast<std::uint64_t>(got);
    line.assign(line_, static_cast<std::size_t>(got));
    if (line.back() == '\n') line.pop_back();
    return true;
  }
  // The digest of the whole file, once Next has returned false.
  FileDigest Digest() {
    // Reads whatever the caller left, so the digest covers the whole file even when the caller
    // stopped early. No lines remain for Next afterwards.
    std::string rest;
    while (Next(rest)) {
    }
    digest_.readable = file_ != nullptr && std::ferror(file_) == 0;
    return digest_;
  }

 private:
  std::FILE* file_;
  char* line_ = nullptr;
  std::size_t capacity_ = 0;
  FileDigest digest_;
};

// One row of markers.tsv into place; "" or what is wrong with it.
std::string ReadMarkerRow(const std::vector<std::string>& fields, const std::vector<int>& columns, int number,
                          LocusPlace& place) {
  const std::string name = kMarkerTableName;
  // A row may have fewer fields than the header; a missing one reads as empty text, which leaves
  // the marker or chromosome empty but is refused for the two numeric columns.
  auto field = [&](int column) {
    return column >= 0 && column < static_cast<int>(fields.size()) ? fields[static_cast<std::size_t>(column)]
                                                                    : std::string();
  };
  // The order of columns is fixed by ReadMarkerTable. An index of -1 means the table has no such
  // column, and the place then keeps what the data file gave it.
  const int id = columns[0], chrom = columns[1], bp = columns[2], cm = columns[3];
  if (id >= 0) place.marker = field(id);
  if (chrom >= 0) place.chromosome = field(chrom);
  if (bp >= 0) {
    const std::string text = field(bp);
    char* end = nullptr;
    const long long value = std::strtoll(text.c_str(), &end, 10);
    // The test for empty text is needed because strtoll also stops at the terminator of "". A
    // value such as "1200.5" is refused, as the conversion stops at the point.
    if (text.empty() || *end != '\0') {
      return "\"" + name + "\" line " + std::to_string(number) + ": base-pair position \"" + text +
             "\" is not a whole number";
    }
    place.positionBp = value;
  }
  if (cm >= 0) {
    const std::string text = field(cm);
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    if (text.empty() || *end != '\0') {
      return "\"" + name + "\" line " + std::to_string(number) + ": position \"" + text +
             "\" is not a number of centimorgans";
    }
    place.positionCm = value;
  }
  return "";
}

// markers.tsv: a header row naming the columns (unique_id or id, chrom, bp,
// cm; other columns are ignored), then one row per locus in map order. Read once, line
// by line, for its rows and its digest together; a change since the run
// read it is told before any fault of its rows.
std::string ReadMarkerTable(const std::string& folder, int numLoci, RunResults& results) {
  const std::string name = kMarkerTableName;
  DigestedLines lines(InFolder(folder, name));
  if (!lines.opened()) return "";  // optional
  std::string line;
  // When the file is empty the line stays empty, no column is found and no row follows, so the row
  // count below reports it.
  lines.Next(line);
  const std::vector<std::string> header = SplitTabs(line);
  // The marker's own ID (veltro prepare's) over the input's, which may be "." or shared.
  const int uniqueId = FindColumn(header, {"unique_id"});
  const std::vector<int> columns = {uniqueId >= 0 ? uniqueId : FindColumn(header, {"id", "marker", "ID"}),
                                    FindColumn(header, {"chrom", "chromosome", "chr", "CHROM"}),
                                    FindColumn(header, {"bp", "pos", "position", "POS"}),
                                    FindColumn(header, {"cm", "cM", "position_cm"})};
  std::map<std::string, int> chromosomeNames;
  std::string problem;
  int row = 0;
  for (int number = 2; problem.empty() && row < numLoci && lines.Next(line); ++number) {
    if (line.empty()) continue;
    LocusPlace& place = results.loci[static_cast<std::size_t>(row++)];
    problem = ReadMarkerRow(SplitTabs(line), columns, number, place);
    if (columns[1] >= 0) chromosomeNames.emplace(place.chromosome, 0);
  }
  const std::string changed = CheckUnchanged(name, lines.Digest(), results.log);
  if (!changed.empty()) return changed;
  if (!problem.empty()) return problem;
  if (row != numLoci) {
    return "\"" + name + "\" describes " + std::to_string(row) + " markers, expected " + std::to_string(numLoci) +
           " (NUMLOCI)";
  }
  results.hasBp = columns[2] >= 0;
  // Distinct names are counted, replacing the number PlaceLoci derived from the distances; without
  // a chromosome column that earlier number stands.
  if (columns[1] >= 0) results.chromosomes = static_cast<int>(chromosomeNames.size());
  return "";
}

std::string LoadSettings(RunResults& results, const std::string& logName) {
  const RunLog& log = results.log;
  if (log.ending != "complete") {
    return "\"" + logName + "\": the logged run did not complete (" + log.ending + ", status " +
           std::to_string(log.status) + (log.message.empty() ? "" : ": " + log.message) + ")";
  }
  // The presets go in first, so a setting the log does not mention still has a defined value; the
  // logged pairs then overwrite them.
  PresetValues(results.settings);
  const std::string bad = ApplySettingRecords(log.settings, results.settings);
  if (!bad.empty()) return "\"" + logName + "\": setting " + bad + " is unknown or malformed";
  // Later steps use NUMLOCI as a vector size and as the expected length of series files, where a
  // negative number would mean any length.
  if (results.settings.NUMLOCI < 1) return "\"" + logName + "\": NUMLOCI is not a positive number";
  results.bothGroups = results.settings.WHICHTEST == 2;
  return "";
}

std::string LoadSeries(const std::string& folder, RunResults& results) {
  const Settings& s = results.settings;
  const RunLog& log = results.log;
  const bool extremes = s.EXTREMES > 0;
  // File names are OUTFILE plus a fixed suffix, and each read is skipped once problem is set, so
  // the message names the first bad file.
  std::string problem = ReadSeriesFile(folder, s.OUTFILE + "_acas", s.NUMLOCI, log, results.caseAncestry);
  const std::vector<std::string> keys = StatisticKeys(s);
  Statistic cases{keys[0], "cases-only", {}, {}};
  if (problem.empty()) problem = ReadSeriesFile(folder, s.OUTFILE + "_test1", s.NUMLOCI, log, cases.z);
  if (problem.empty() && extremes) {
    problem = ReadSeriesFile(folder, s.OUTFILE + "_extrs1", s.EXTREMES, log, cases.nullMaxima);
  }
  if (!problem.empty()) return problem;
  // The order of the push_back calls is part of the contract: it has to match StatisticKeys, and
  // LeadStatistic takes the last element. keys[1] and keys[2] exist below because bothGroups and
  // StatisticKeys test the same setting, WHICHTEST equal to 2.
  results.statistics.push_back(cases);
  if (!results.bothGroups) return "";

  Statistic controls{keys[1], "control-only", {}, {}};
  Statistic caseControl{keys[2], "case-control", {}, {}};
  problem = ReadSeriesFile(folder, s.OUTFILE + "_actr", s.NUMLOCI, log, results.controlAncestry);
  if (problem.empty()) problem = ReadSeriesFile(folder, s.OUTFILE + "_test_ctr", s.NUMLOCI, log, controls.z);
  if (problem.empty()) problem = ReadSeriesFile(folder, s.OUTFILE + "_test2", s.NUMLOCI, log, caseControl.z);
  if (problem.empty() && extremes) {
    problem = ReadSeriesFile(folder, s.OUTFILE + "_extrs2", s.EXTREMES, log, caseControl.nullMaxima);
  }
  if (!problem.empty()) return problem;
  results.statistics.push_back(controls);
  results.statistics.push_back(caseControl);
  return "";
}

// Decides by the log, not by what lies in the folder, whether an optional output belongs to the
// run, so a leftover file of an earlier run is ignored.
bool Logged(const RunLog& log, const std::string& name) {
  for (const FileRecord& record : log.outputs) {
    if (record.name == name) return true;
  }
  return false;
}

// The spread-based statistic and the permutation test's series, when the
// logged run wrote them.
std::string LoadPermutation(const std::string& folder, RunResults& results) {
  const OptionOutputNames names = BuildOptionOutputNames(results.settings);
  // The key and title are set even when the run wrote no such file; an empty z is what tells a
  // reader that the statistic is absent.
  results.spread = Statistic{"casecontrol_spread", "case-control (observed spread)", {}, {}};
  if (Logged(results.log, names.spreadTest)) {
    const std::string problem =
        ReadSeriesFile(folder, names.spreadTest, results.settings.NUMLOCI, results.log, results.spread.z);
    if (!problem.empty()) return problem;
  }
  // The p-value file stands for the whole group: once it is logged, all three series must be there
  // and match the log, and one missing is an error.
  if (!Logged(results.log, names.permutationP)) return "";
  const std::pair<const char*, const std::string*> columns[] = {{"casecontrol_perm_z", &names.permutationZ},
                                                                {"casecontrol_perm_p", &names.permutationP},
                                                                {"casecontrol_perm_p_genome", &names.permutationGenomeP}};
  for (const auto& [header, name] : columns) {
    LocusColumn column{header, {}};
    const std::string problem = ReadSeriesFile(folder, *name, results.settings.NUMLOCI, results.log, column.values);
    if (!problem.empty()) return problem;
    results.permutation.push_back(column);
  }
  return "";
}

// The locus regression's files, when the logged run wrote them.
std::string LoadRegression(const std::string& folder, RunResults& results) {
  const OptionOutputNames names = BuildOptionOutputNames(results.settings);
  if (!Logged(results.log, names.regression)) return "";
  std::string text;
  if (!ReadWholeFile(InFolder(folder, names.regression), text)) return "\"" + names.regression + "\" is missing or unreadable";
  // The text is already in memory, so its digest is made from it and not by a second read. That
  // way the bytes checked are the very bytes parsed below.
  const FileDigest digest{true, text.size(), Crc32(0, reinterpret_cast<const unsigned char*>(text.data()), text.size())};
  std::string problem = CheckWritten(names.regression, digest, results.log);
  if (problem.empty()) {
    problem = ParseRegressionFile(text, names.regression, results.settings.NUMLOCI, results.regression.scan);
  }
  if (problem.empty() && Logged(results.log, names.regressionExtremes)) {
    problem = ReadSeriesFile(folder, names.regressionExtremes, results.settings.EXTREMES, results.log,
                             results.regression.nullMaxima);
  }
  if (problem.empty() && Logged(results.log, names.regressionPermutationMaxima)) {
    // The count of -1 accepts any number of values, so here the digest in the log is what ties the
    // length of the file to the run.
    problem = ReadSeriesFile(folder, names.regressionPermutationMaxima, -1, results.log,
                             results.regression.permutationMaxima);
  }
  // Set last, so that present is true only after every logged regression file has been read and
  // checked.
  results.regression.present = problem.empty();
  return problem;
}

}  // namespace

std::string LoadRunResults(const std::string& folder, const std::string& logName, RunResults& results) {
  // Starting from an empty object keeps a second call from adding to the statistics of the first.
  // After a failure results may be partly filled, so callers must look at the returned message
  // first.
  results = RunResults{};
  std::string text;
  if (!ReadWholeFile(InFolder(folder, logName), text)) return "run log \"" + logName + "\" is missing or unreadable";
  std::string problem = ParseRunLog(text, results.log);
  if (!problem.empty()) return "run log \"" + logName + "\", " + problem;
  problem = LoadSettings(results, logName);
  if (!problem.empty()) return problem;
  problem = LoadSeries(folder, results);
  if (problem.empty()) problem = LoadPermutation(folder, results);
  if (problem.empty()) problem = LoadRegression(folder, results);
  if (!problem.empty()) return problem;
  // The loci must have their full size before the two readers below, which write by index.
  // markers.tsv comes last because its names and positions replace those from the data file.
  results.loci.assign(static_cast<std::size_t>(results.settings.NUMLOCI), LocusPlace{});
  problem = ReadMapRows(folder, results.settings, results);
  if (!problem.empty()) return problem;
  return ReadMarkerTable(folder, results.settings.NUMLOCI, results);
}

std::vector<std::string> StatisticKeys(const Settings& settings) {
  if (settings.WHICHTEST != 2) return {"cases"};
  return {"cases", "controls", "casecontrol"};
}

// The first distance is not used, as nothing lies before the first locus. Distances -1, 0.01,
// 0.02, -1, 0.05 give chromosomes 1, 1, 1, 2, 2 and positions 0, 1, 3, 0, 5 cM: the sum is kept in
// Morgans and multiplied by 100 when stored.
int PlaceLoci(const std::vector<double>& distances, std::vector<LocusPlace>& loci) {
  const bool mapped = !distances.empty();
  int chromosome = 1;
  double position = 0.0;
  for (std::size_t l = 0; l < loci.size(); ++l) {
    if (mapped && l > 0) {
      if (distances[l] < 0) {
        ++chromosome;
        position = 0.0;
      } else {
        position += distances[l];
      }
    }
    loci[l].chromosome = std::to_string(chromosome);
    loci[l].positionCm = mapped ? 100.0 * position : kUnknown;
  }
  return chromosome;
}

// Needs at least one statistic, since back() on an empty vector is undefined; a successful
// LoadRunResults guarantees one. The reference points into results and lasts only as long as its
// statistics are unchanged.
const Statistic& LeadStatistic(const RunResults& results) { return results.statistics.back(); }

}  // namespace veltro

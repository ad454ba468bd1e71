// Results-file converter.
//
// Results file (dataFile + "_f"), the clustering program's text output, of
// which only these lines matter, in this order; every other line is skipped:
//   "<n> individuals"                       -> individual count (printed)
//   "<n> loci"                              -> locus count (printed)
//   "<n> populations assumed" (optional)    -> must be MAXPOPS
//   "... Mean value of r = <rate> ..."      -> the rate
//   a line holding "Miss" and "Pop"         -> heading of the ancestry table
//   "<i> <miss> <pop> : <q1> <q2> ..."      -> one line per individual, up to
//                                              an empty line
//   "<n> alleles", then "<a> <p1> <p2>" rows up to an empty line, per locus
//                                              (<p1> to <pK> for K = MAXPOPS)
//   "Locus <n> : <name>" before a table     -> the marker name (optional)
//   a line holding "Here"                   -> end
// Lines are read in pieces of at most 255 characters; a carriage return
// before a line feed is dropped. Within the two tables words are split at
// blanks and tabs; the line feed stays part of the last word. A value where a
// number is expected (the rate, a proportion, a frequency, an allele code)
// must be a decimal number (a whole number for a code) when it is present;
// a missing one reads as 0.
//
// Estimates file (dataFile + "_ests"), one number per line: the rate; per
// ancestry line "0" (population 1), "1" (population 2) or the proportion;
// then per locus the first population's frequencies, then the second's.
// With more than two populations (MAXPOPS above 2, `veltro multiway`) an
// ancestry line gives its K proportions, the words after its colon, and a
// locus the frequencies of each population in turn.

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "base/file_handle.h"
#include "base/kill.h"
#include "base/output_file.h"
#include "estimates/number_text.h"
#include "estimates/parser.h"

namespace veltro {
namespace {

// The longest piece of a line read at once.
constexpr std::size_t kPieceLength = 255;

// Stages of the converter, in the order the results file meets them.
enum Stage {
  kBeforeIndividuals = 0,
  kBeforeLoci = 1,
  kBeforeRate = 2,
  kBeforeTable = 3,
  kAncestryTable = 4,
  kBetweenLoci = 5,
  kFrequencyTable = 6,
};

// The locus whose frequency table is being read.
struct LocusInProgress {
  bool active = false;
  long long alleles = 0;                     // rows the locus declares
  long long rows = 0;                        // rows read (at most alleles)
  std::vector<std::vector<float>> columns;   // per population, one per row read
};

// A results file of more than two populations, for `veltro multiway`; any
// other MAXPOPS reads the two of the analysis.
bool Multiway(const Settings& settings) { return settings.MAXPOPS > 2; }
int PopulationColumns(const Settings& settings) { return Multiway(settings) ? settings.MAXPOPS : 2; }

bool IsSeparator(char c) { return c == ' ' || c == '\t'; }

// The integer at the start of text (blanks passed over, base 10); 0 when
// there is none. Values beyond int saturate instead of overflowing.
int IntegerFromText(const char* text) {
  const long value = std::strtol(text, nullptr, 10);
  if (value > INT_MAX) return INT_MAX;
  if (value < INT_MIN) return INT_MIN;
  return static_cast<int>(value);
}

// The real at the start of text; 0 when there is none.
double RealFromText(const char* text) { return std::strtod(text, nullptr); }

bool Contains(const std::string& line, const char* word) { return line.find(word) != std::string::npos; }

// The text of line before the first occurrence of word (which it contains).
std::string Before(const std::string& line, const char* word) { return line.substr(0, line.find(word)); }

struct Span {
  std::size_t begin;
  std::size_t end;
};

// The fields of a table line, separated by blanks and tabs.
std::vector<Span> BlankFields(const std::string& line) {
  std::vector<Span> fields;
  std::size_t at = 0;
  while (at < line.size()) {
    if (IsSeparator(line[at])) {
      ++at;
      continue;
    }
    const std::size_t end = std::min(line.find_first_of(" \t", at), line.size());
    fields.push_back({at, end});
    at = end;
  }
  return fields;
}

// The first word of text: blanks and tabs before it passed over, ending at a
// blank, tab or line feed. Empty when text holds none.
std::string FirstWord(const std::string& text) {
  const std::size_t begin = text.find_first_not_of(" \t");
  if (begin == std::string::npos) return std::string();
  const std::size_t end = text.find_first_of(" \t\n", begin);
  return text.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
}

std::string FieldText(const std::string& line, const std::vector<Span>& fields, std::size_t i) {
  if (i >= fields.size()) return std::string();
  return line.substr(fields[i].begin, fields[i].end - fields[i].begin);
}

// The proportion's word in rest, the text after the separator that follows
// the third field: the first word after any blanks, tabs and colons, ending
// at one of them or the line feed. Skipping blanks as well as colons gives a
// line with extra blanks before the colon the reading the colon rule intends.
std::string ProportionAfterPopulation(const std::string& rest) {
  const std::size_t begin = rest.find_first_not_of(" \t:");
  if (begin == std::string::npos) return std::string();
  const std::size_t end = rest.find_first_of(" \t:\n", begin);
  return rest.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
}

// The rate's text: after the line's first "=", up to the next "=". Without
// "=" there is none.
std::string RateText(const std::string& line) {
  const std::size_t equals = line.find('=');
  if (equals == std::string::npos) return std::string();
  const std::size_t next = line.find('=', equals + 1);
  const std::size_t length = next == std::string::npos ? std::string::npos : next - equals - 1;
  return line.substr(equals + 1, length);
}

// The marker name of a "Locus <n> : <name>" line: the first word after its
// colon; empty without one.
std::string MarkerNameOf(const std::string& line) {
  const std::size_t colon = line.find(':');
  return colon == std::string::npos ? std::string() : FirstWord(line.substr(colon + 1));
}

// Writes the locus's frequencies, population by population; rows the table
// did not give are written as 0.
void FlushLocus(LocusInProgress& locus, std::FILE* estimates) {
  if (!locus.active) return;
  for (const std::vector<float>& column : locus.columns) {
    for (long long a = 0; a < locus.alleles; ++a) {
      const float value = a < static_cast<long long>(column.size()) ? column[static_cast<std::size_t>(a)] : 0.0f;
      std::fprintf(estimates, "%f\n", static_cast<double>(value));
    }
  }
  locus = LocusInProgress();
}

struct Converter {
  Converter(const Settings& data, const std::string& resultsName, std::FILE* out)
      : settings(data), name(resultsName), estimates(out) {}

  const Settings& settings;
  const std::string& name;  // of the results file, for messages
  std::FILE* estimates;
  Stage stage = kBeforeIndividuals;
  LocusInProgress locus;
  int loci = 0;  // frequency tables begun
  int ancestryLines = 0;
  long long lineNumber = 0;  // of the line being read, from 1
  std::string pendingName;   // from the last "Locus" line before a table
  ResultsLayout layout;
  bool done = false;

  void Line(const std::string& line);
  void StartLocus(const std::string& line);
  void WriteAncestryLine(const std::string& line, const std::vector<Span>& fields);
  void WriteProportions(const std::string& line);
  void ReadFrequencyRow(const std::string& line);
  template <class Describe>
  double Number(const std::string& word, Describe what) const;
  [[noreturn]] void RefuseWord(const std::string& word, const std::string& what, const char* problem) const;
};

[[noreturn]] void Converter::RefuseWord(const std::string& word, const std::string& what, const char* problem) const {
  std::printf("The kinfold output file %s holds \"%.40s\" as %s (line %lld), which is %s.\n", name.c_str(),
              word.c_str(), what.c_str(), lineNumber, problem);
  EndRun(1);
}

// The value of a word where a number is expected; a missing word reads as 0.
// A word that is not a decimal number would silently read as 0 or as what
// some prefix of it spells ("0x10"); it ends the conversion instead. what()
// describes the value, built only for the message.
template <class Describe>
double Converter::Number(const std::string& word, Describe what) const {
  if (word.empty()) return 0.0;
  if (!IsDecimal(word)) RefuseWord(word, what(), "not a number");
  const double value = RealFromText(word.c_str());
  // Every estimate is read back at single precision; a value beyond it would
  // be written as "inf", which the estimates reader takes for no number.
  if (!(std::fabs(value) <= std::numeric_limits<float>::max())) RefuseWord(word, what(), "beyond single precision");
  return value;
}

// One line of the ancestry table, not empty.
void Converter::WriteAncestryLine(const std::string& line, const std::vector<Span>& fields) {
  ++ancestryLines;
  const int population = IntegerFromText(FieldText(line, fields, 2).c_str());
  if (Multiway(settings)) {
    WriteProportions(line);
  } else if (population == 1) {
    std::fprintf(estimates, "0\n");
  } else if (population == 2) {
    std::fprintf(estimates, "1\n");
  } else {
    std::string rest;
    if (fields.size() >= 3 && fields[2].end + 1 < line.size()) rest = line.substr(fields[2].end + 1);
    const double proportion = Number(ProportionAfterPopulation(rest), [this] {
      return "the ancestry proportion of individual " + std::to_string(ancestryLines);
    });
    std::fprintf(estimates, "%f\n", proportion);
  }
}

// The K proportions of an ancestry line of more than two populations: the
// words after its colon; a missing one reads as 0.
void Converter::WriteProportions(const std::string& line) {
  const std::size_t colon = line.find(':');
  const std::string rest = colon == std::string::npos ? std::string() : line.substr(colon + 1);
  const std::vector<Span> words = BlankFields(rest);
  for (int k = 0; k < settings.MAXPOPS; ++k) {
    const std::string word = FirstWord(FieldText(rest, words, static_cast<std::size_t>(k)));
    const double proportion = Number(word, [this, k] {
      return "the ancestry proportion of individual " + std::to_string(ancestryLines) + " in population " +
             std::to_string(k + 1);
    });
    std::fprintf(estimates, "%f\n", proportion);
  }
}

// One row of a frequency table: its allele code and the two frequencies. A
// missing frequency reads as 0, and rows beyond the allele count are ignored.
void Converter::ReadFrequencyRow(const std::string& line) {
  if (locus.rows >= locus.alleles) return;
  const std::vector<Span> fields = BlankFields(line);
  const std::string code = FirstWord(FieldText(line, fields, 0));
  const long long rowNumber = ++locus.rows;
  const auto row = [this, rowNumber] {
    return "row " + std::to_string(rowNumber) + " of locus " + std::to_string(loci);
  };
  if (!IsWholeNumber(code)) RefuseWord(code, "the allele code of " + row(), "not a whole number");
  for (int k = 1; k <= PopulationColumns(settings); ++k) {
    const double frequency = Number(FirstWord(FieldText(line, fields, static_cast<std::size_t>(k))), [&] {
      return "the frequency in population " + std::to_string(k) + " of allele " + code + " (" + row() + ")";
    });
    locus.columns[static_cast<std::size_t>(k - 1)].push_back(static_cast<float>(frequency));
  }
  layout.loci.back().codes.push_back(code);
}

// A locus of the data has at most one allele per copy, so a larger count
// cannot describe it; written out, it would only fill the estimates file
// with zeros (billions of lines for a count near the int range).
void Converter::StartLocus(const std::string& line) {
  const int alleles = std::max(IntegerFromText(Before(line, "allele").c_str()), 0);
  ++loci;
  const std::int64_t copies = CountOf({settings.NUMINDS, settings.LINES});
  if (alleles > copies) {
    std::printf(
        "The kinfold output file %s gives %d alleles for locus %d, more than the %lld allele copies per locus "
        "of the data (%d individuals x %d); it does not match the data file.\n",
        name.c_str(), alleles, loci, static_cast<long long>(copies), settings.NUMINDS, settings.LINES);
    EndRun(1);
  }
  locus = LocusInProgress();
  locus.active = true;
  locus.alleles = alleles;
  locus.columns.resize(static_cast<std::size_t>(PopulationColumns(settings)));
  layout.loci.push_back(ResultsLocus{pendingName, alleles, {}});
  pendingName.clear();
}

void Converter::Line(const std::string& line) {
  if (stage == kBeforeIndividuals && Contains(line, "individual")) {
    std::printf("Individual     %d\n", IntegerFromText(Before(line, "individual").c_str()));
    stage = kBeforeLoci;
  } else if (stage == kBeforeLoci && Contains(line, "loci")) {
    std::printf("Markers        %d\n", IntegerFromText(Before(line, "loci").c_str()));
    stage = kBeforeRate;
  } else if (stage == kBeforeRate && Contains(line, "populations assumed")) {
    const int populations = IntegerFromText(Before(line, "populations assumed").c_str());
    std::printf("Populations    %d\n", populations);
    if (populations != 2 && !Multiway(settings)) {
      std::printf("\n\nThis version of Veltro could only handle MAXPOPS=2 case\n\n");
      EndRun(1);
    }
    if (Multiway(settings) && populations != settings.MAXPOPS) {
      std::printf("The kinfold output file %s assumes %d populations, but MAXPOPS is %d; it does not match the "
                  "parameter files.\n", name.c_str(), populations, settings.MAXPOPS);
      EndRun(1);
    }
  } else if (stage == kBeforeRate && Contains(line, "Mean value of r")) {
    const double rate = Number(FirstWord(RateText(line)), [] { return std::string("the rate"); });
    std::printf("Jump rate      %f\n", rate);
    std::fprintf(estimates, "%f\n", rate);
    stage = kBeforeTable;
  } else if (stage == kBeforeTable && Contains(line, "Miss") && Contains(line, "Pop")) {
    stage = kAncestryTable;
  } else if (stage == kAncestryTable) {
    const std::vector<Span> fields = BlankFields(line);
    if (line.size() < 2 || fields.empty()) {
      stage = kBetweenLoci;
    } else {
      WriteAncestryLine(line, fields);
    }
  } else if (stage == kBetweenLoci && (Contains(line, "Here") || Contains(line, "allele"))) {
    FlushLocus(locus, estimates);
    if (Contains(line, "Here")) {
      done = true;
    } else {
      StartLocus(line);
      stage = kFrequencyTable;
    }
  } else if (stage == kBetweenLoci && Contains(line, "Locus")) {
    pendingName = MarkerNameOf(line);
  } else if (stage == kFrequencyTable) {
    if (line.size() < 2) {
      stage = kBetweenLoci;
    } else if (!Contains(line, "missing")) {
      ReadFrequencyRow(line);
    }
  }
}

// Reads the next piece of a line into piece: at most kPieceLength
// characters, up to and including a line feed, a carriage return before a
// line feed read as the line feed alone. Text after a NUL byte is dropped, as
// a reader of C strings would; endsLine tells whether the piece ended at a
// line feed all the same. False at the end of the file. Reads without the
// stream's lock: only this call uses it.
bool ReadPiece(std::FILE* file, std::string& piece, bool& endsLine) {
  piece.clear();
  int c = 0;
  while (piece.size() < kPieceLength && c != '\n' && (c = getc_unlocked(file)) != EOF) {
    if (c == '\r') {
      const int next = getc_unlocked(file);
      if (next == '\n') {
        c = '\n';
      } else if (next != EOF) {
        std::ungetc(next, file);
      }
    }
    piece.push_back(static_cast<char>(c));
  }
  if (piece.empty()) return false;
  endsLine = c == '\n';
  piece.resize(std::min(piece.find('\0'), piece.size()));
  return true;
}

}  // namespace

ResultsLayout ConvertResults(const Settings& settings, std::FILE* results, const std::string& name,
                             std::FILE* estimates) {
  Converter converter(settings, name, estimates);
  std::string piece;
  bool endsLine = true;  // of the piece before: the next one starts a line
  while (!converter.done) {
    const bool startsLine = endsLine;
    if (!ReadPiece(results, piece, endsLine)) break;
    if (startsLine) ++converter.lineNumber;
    converter.Line(piece);
  }
  // Without a closing "Here" line the last locus would otherwise be lost.
  FlushLocus(converter.locus, estimates);
  return converter.layout;
}

ResultsLayout parseKinfoldOut(const Settings& settings, const std::string& dataFile, OutputRegistry& registry,
                              const std::string& estimatesFile) {
  const std::string resultsName = dataFile + "_f";
  FileHandle results(std::fopen(resultsName.c_str(), "r"));
  if (!results) {
    std::printf("Cannot open kinfold output file %s\n", resultsName.c_str());
    EndRun(1);
  }
  const std::string estimatesName = estimatesFile.empty() ? dataFile + "_ests" : estimatesFile;
  OutputFile estimates(estimatesName, registry);
  if (estimates.stream() == nullptr) {
    std::printf("Cannot open file for writing\n");
    EndRun(1);
  }
  ResultsLayout layout = ConvertResults(settings, results.get(), resultsName, estimates.stream());
  if (!estimates.Commit()) {
    std::printf("Unable to write the estimates file \"%s\".\n", estimatesName.c_str());
    EndRun(1);
  }
  return layout;
}

}  // namespace veltro

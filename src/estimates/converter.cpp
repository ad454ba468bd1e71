// Results-file converter.
//
// Results file (dataFile + "_f"), the clustering program's text output, of
// which only these lines matter, in this order; every other line is skipped:
//   "<n> individuals"                       -> individual count (printed)
//   "<n> loci"                              -> locus count (printed)
//   "<n> populations assumed" (optional)    -> must be 2
//   "... Mean value of r = <rate> ..."      -> the rate
//   a line holding "Miss" and "Pop"         -> heading of the ancestry table
//   "<i> <miss> <pop> : <q1> <q2> ..."      -> one line per individual, up to
//                                              an empty line
//   "<n> alleles", then "<a> <p1> <p2>" rows up to an empty line, per locus
//   a line holding "Here"                   -> end
// Lines are read in pieces of at most 255 characters; words are split at
// blanks only, so tabs and the line feed stay part of the last word.
//
// Estimates file (dataFile + "_ests"), one number per line: the rate; per
// ancestry line "0" (population 1), "1" (population 2) or the proportion;
// then per locus the first population's frequencies, then the second's.

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "base/kill.h"
#include "estimates/parser.h"

namespace veltro {
namespace {

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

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
  long long alleles = 0;      // rows the locus declares
  std::vector<float> first;   // first population, one per row read (at most alleles)
  std::vector<float> second;  // second population
};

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

// The blank-separated fields of line.
std::vector<Span> BlankFields(const std::string& line) {
  std::vector<Span> fields;
  std::size_t at = 0;
  while (at < line.size()) {
    if (line[at] == ' ') {
      ++at;
      continue;
    }
    const std::size_t end = std::min(line.find(' ', at), line.size());
    fields.push_back({at, end});
    at = end;
  }
  return fields;
}

std::string FieldText(const std::string& line, const std::vector<Span>& fields, std::size_t i) {
  if (i >= fields.size()) return std::string();
  return line.substr(fields[i].begin, fields[i].end - fields[i].begin);
}

// The proportion in rest, the text after the separator that follows the
// third field: the first word after any blanks and colons, ending at a blank
// or colon. Skipping blanks as well as colons gives a line with extra blanks
// before the colon the reading the colon rule intends.
double ProportionAfterPopulation(const std::string& rest) {
  const std::size_t begin = rest.find_first_not_of(" :");
  if (begin == std::string::npos) return 0.0;
  const std::size_t end = rest.find_first_of(" :", begin);
  return RealFromText(rest.substr(begin, end == std::string::npos ? std::string::npos : end - begin).c_str());
}

// One line of the ancestry table, not empty.
void WriteAncestryLine(const std::string& line, const std::vector<Span>& fields, std::FILE* estimates) {
  const int population = IntegerFromText(FieldText(line, fields, 2).c_str());
  if (population == 1) {
    std::fprintf(estimates, "0\n");
  } else if (population == 2) {
    std::fprintf(estimates, "1\n");
  } else {
    std::string rest;
    if (fields.size() >= 3 && fields[2].end + 1 < line.size()) rest = line.substr(fields[2].end + 1);
    std::fprintf(estimates, "%f\n", ProportionAfterPopulation(rest));
  }
}

// The rate: the text after the line's first "=", up to the next "=".
// Without "=" the rate reads as 0.
double RateOf(const std::string& line) {
  const std::size_t equals = line.find('=');
  if (equals == std::string::npos) return 0.0;
  const std::size_t next = line.find('=', equals + 1);
  const std::size_t length = next == std::string::npos ? std::string::npos : next - equals - 1;
  return RealFromText(line.substr(equals + 1, length).c_str());
}

// Writes the locus's frequencies, first population then second; rows the
// table did not give are written as 0.
void FlushLocus(LocusInProgress& locus, std::FILE* estimates) {
  if (!locus.active) return;
  for (const std::vector<float>* column : {&locus.first, &locus.second}) {
    for (long long a = 0; a < locus.alleles; ++a) {
      const float value = a < static_cast<long long>(column->size()) ? (*column)[static_cast<std::size_t>(a)] : 0.0f;
      std::fprintf(estimates, "%f\n", static_cast<double>(value));
    }
  }
  locus = LocusInProgress();
}

// One row of a frequency table; a missing field reads as 0, and rows beyond
// the allele count are ignored.
void ReadFrequencyRow(const std::string& line, LocusInProgress& locus) {
  if (static_cast<long long>(locus.first.size()) >= locus.alleles) return;
  const std::vector<Span> fields = BlankFields(line);
  locus.first.push_back(static_cast<float>(RealFromText(FieldText(line, fields, 1).c_str())));
  locus.second.push_back(static_cast<float>(RealFromText(FieldText(line, fields, 2).c_str())));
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
  bool done = false;

  void Line(const std::string& line);
  void StartLocus(const std::string& line);
};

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
    if (populations != 2) {
      std::printf("\n\nThis version of Veltro could only handle MAXPOPS=2 case\n\n");
      EndRun(1);
    }
  } else if (stage == kBeforeRate && Contains(line, "Mean value of r")) {
    const double rate = RateOf(line);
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
      WriteAncestryLine(line, fields, estimates);
    }
  } else if (stage == kBetweenLoci && (Contains(line, "Here") || Contains(line, "allele"))) {
    FlushLocus(locus, estimates);
    if (Contains(line, "Here")) {
      done = true;
    } else {
      StartLocus(line);
      stage = kFrequencyTable;
    }
  } else if (stage == kFrequencyTable) {
    if (line.size() < 2) {
      stage = kBetweenLoci;
    } else if (!Contains(line, "missing")) {
      ReadFrequencyRow(line, locus);
    }
  }
}

}  // namespace

void ConvertResults(const Settings& settings, std::FILE* results, const std::string& name, std::FILE* estimates) {
  Converter converter(settings, name, estimates);
  char piece[256];
  while (!converter.done && std::fgets(piece, sizeof piece, results) != nullptr) {
    converter.Line(piece);
  }
  // Without a closing "Here" line the last locus would otherwise be lost.
  FlushLocus(converter.locus, estimates);
}

void parseKinfoldOut(const Settings& settings, const std::string& dataFile) {
  const std::string resultsName = dataFile + "_f";
  File results(std::fopen(resultsName.c_str(), "r"));
  if (!results) {
    std::printf("Cannot open kinfold output file %s\n", resultsName.c_str());
    EndRun(1);
  }
  const std::string estimatesName = dataFile + "_ests";
  File estimates(std::fopen(estimatesName.c_str(), "w"));
  if (!estimates) {
    std::printf("Cannot open file for writing\n");
    EndRun(1);
  }
  ConvertResults(settings, results.get(), resultsName, estimates.get());
}

}  // namespace veltro

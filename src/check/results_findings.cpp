#include "check/results_findings.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "input/reader.h"

namespace veltro::check {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Decimal text as the estimates file holds it: sign, digits with an optional
// fraction, optional exponent. "n/a", "0x10" or "inf" are not.
bool IsDecimal(const std::string& word) {
  std::size_t at = 0;
  if (at < word.size() && (word[at] == '+' || word[at] == '-')) ++at;
  std::size_t digits = 0;
  for (; at < word.size() && IsDigit(word[at]); ++at) ++digits;
  if (at < word.size() && word[at] == '.') {
    for (++at; at < word.size() && IsDigit(word[at]); ++at) ++digits;
  }
  if (digits == 0) return false;
  if (at < word.size() && (word[at] == 'e' || word[at] == 'E')) {
    std::size_t exponent = 0;
    if (++at < word.size() && (word[at] == '+' || word[at] == '-')) ++at;
    for (; at < word.size() && IsDigit(word[at]); ++at) ++exponent;
    if (exponent == 0) return false;
  }
  return at == word.size();
}

// Values of one kind that are not numbers, or out of their range.
struct ValueTally {
  std::int64_t notNumbers = 0;
  std::int64_t outOfRange = 0;
  std::string firstNotNumber, firstOutOfRange;  // "VALUE (WHERE)"

  void Judge(const std::string& value, double low, double high, const std::string& where) {
    if (!IsDecimal(value)) {
      if (notNumbers++ == 0) firstNotNumber = "\"" + value + "\" (" + where + ")";
      return;
    }
    const double number = std::strtod(value.c_str(), nullptr);
    if (!(number >= low && number <= high)) {
      if (outOfRange++ == 0) firstOutOfRange = value + " (" + where + ")";
    }
  }

  // kind: the singular and plural of what the values are, with their verb.
  void Report(const std::string& file, const char* kind, const char* kinds, const char* range,
              Findings& findings) const {
    if (notNumbers > 0) {
      findings.Error(file, Count(notNumbers, kind, kinds) + " not a number, first " + firstNotNumber,
                     std::string("write a decimal number ") + range);
    }
    if (outOfRange > 0) {
      findings.Error(file,
                     Count(outOfRange, kind, kinds) + " out of range (" + range + "), first " + firstOutOfRange,
                     "these are not the results of a clustering run of this data; run it again");
    }
  }
};

// The rate is a number of ancestry switches per Morgan: beyond this it is
// no admixture history, and it must fit in single precision.
constexpr double kLargestRate = 1.0e4;

void CheckValues(const Settings& s, const ResultsScan& results, Findings& findings) {
  const std::string file = s.DATAFILE + "_f";
  ValueTally rate, proportions, frequencies;
  if (results.rateFound) rate.Judge(results.rate, 0.0, kLargestRate, "the rate");
  for (std::size_t n = 0; n < results.ancestry.size(); ++n) {
    const AncestryLine& line = results.ancestry[n];
    if (line.population == 1 || line.population == 2) continue;
    proportions.Judge(line.proportion, 0.0, 1.0,
                      "individual " + std::to_string(n + 1) + ", line " + std::to_string(line.line));
  }
  for (std::size_t l = 0; l < results.loci.size(); ++l) {
    const ResultsLocus& locus = results.loci[l];
    for (std::size_t a = 0; a < locus.codes.size(); ++a) {
      const std::string where = "locus " + std::to_string(l + 1) + ", allele " + locus.codes[a];
      frequencies.Judge(locus.first[a], 0.0, 1.0, where + ", population 1");
      frequencies.Judge(locus.second[a], 0.0, 1.0, where + ", population 2");
    }
  }
  rate.Report(file, "rate is", "rates are", "from 0 to 10000", findings);
  proportions.Report(file, "ancestry proportion is", "ancestry proportions are", "from 0 to 1", findings);
  frequencies.Report(file, "allele frequency is", "allele frequencies are", "from 0 to 1", findings);
}

}  // namespace

void CheckResultsFile(const Settings& s, const ResultsScan& results, Findings& findings) {
  const std::string file = s.DATAFILE + "_f";
  if (!results.opened) {
    findings.Error(file, "the clustering results file cannot be opened",
                   "put the clustering program's results for " + s.DATAFILE + " beside it, named " + file);
    return;
  }
  if (results.carriageReturnLines > 0) {
    findings.Error(file,
                   Count(results.carriageReturnLines, "line ends", "lines end") +
                       " with a carriage return (Windows line ends)",
                   "convert the file to Unix line ends, for example: sed -i 's/\\r$//' " + file);
  }
  if (results.tabLines > 0) {
    findings.Error(file, Count(results.tabLines, "line", "lines") + " of the ancestry table hold tabs",
                   "separate the fields of the ancestry table with blanks");
  }
  if (results.populations != 2) {
    findings.Error(file, "the results assume " + std::to_string(results.populations) + " populations",
                   "run the clustering program with 2 populations");
  }
  if (!results.rateFound) {
    findings.Error(file, "there is no \"Mean value of r\" line, so no rate and nothing after it is read",
                   "use the results of a clustering run with linkage, which reports the rate");
    return;
  }
  if (results.ancestry.size() != static_cast<std::size_t>(s.NUMINDS)) {
    findings.Error(file,
                   "the ancestry table lists " + std::to_string(results.ancestry.size()) +
                       " individuals where NUMINDS is " + std::to_string(s.NUMINDS),
                   "use the results of a clustering run on this data file");
  }
  if (results.loci.size() != static_cast<std::size_t>(s.NUMLOCI)) {
    findings.Error(file,
                   "the file gives frequencies for " + std::to_string(results.loci.size()) +
                       " loci where NUMLOCI is " + std::to_string(s.NUMLOCI),
                   "use the results of a clustering run on this data file");
  }
  CheckValues(s, results, findings);
}

namespace {

std::string Joined(const std::vector<std::string>& words) {
  std::string text;
  for (const std::string& word : words) text += (text.empty() ? "" : " ") + word;
  return text;
}

std::vector<std::string> AsText(const std::vector<int>& codes) {
  std::vector<std::string> text;
  for (int code : codes) text.push_back(std::to_string(code));
  return text;
}

// A results-file code as the data file's integer; false when it is none.
bool CodeOf(const std::string& word, int& code) {
  if (word.empty()) return false;
  char* end = nullptr;
  const long value = std::strtol(word.c_str(), &end, 10);
  if (*end != '\0' || value < INT32_MIN || value > INT32_MAX) return false;
  code = static_cast<int>(value);
  return true;
}

struct LocusTally {
  std::int64_t count = 0;
  std::string first;
  void Add(const std::string& example) {
    if (count++ == 0) first = example;
  }
};

}  // namespace

void CompareWithData(const Settings& s, const DataScan& data, const ResultsScan& results, Findings& findings) {
  if (!results.opened || results.loci.size() != static_cast<std::size_t>(s.NUMLOCI)) return;
  const std::string file = s.DATAFILE + "_f";
  LocusTally differentCodes, otherOrder, otherNames;
  for (std::size_t l = 0; l < results.loci.size(); ++l) {
    const ResultsLocus& locus = results.loci[l];
    const std::vector<int>& dataCodes = data.alleleCodes[l];
    std::vector<int> codes;
    bool integers = true;
    for (const std::string& word : locus.codes) {
      int code = 0;
      integers = CodeOf(word, code) && integers;
      codes.push_back(code);
    }
    const std::string where = "locus " + std::to_string(l + 1) +
                              (l < data.markerNames.size() ? " (" + data.markerNames[l] + ")" : std::string());
    const std::string example = where + ": the data file has " + Joined(AsText(dataCodes)) +
                                ", the results file " + Joined(locus.codes);
    if (integers && codes == dataCodes) {
      // Same codes in the same order: nothing to say.
    } else if (std::vector<int> a = codes, b = dataCodes;
               integers && (std::sort(a.begin(), a.end()), std::sort(b.begin(), b.end()), a == b)) {
      otherOrder.Add(example);
    } else {
      differentCodes.Add(example);
    }
    if (s.MARKERNAMES != 0 && !locus.name.empty() && l < data.markerNames.size() &&
        locus.name.substr(0, static_cast<std::size_t>(kNameWidth)) != data.markerNames[l]) {
      otherNames.Add("locus " + std::to_string(l + 1) + ": \"" + data.markerNames[l] + "\" in the data file, \"" +
                     locus.name + "\" in the results file");
    }
  }
  if (differentCodes.count > 0) {
    findings.Error(file,
                   Count(differentCodes.count, "locus has", "loci have") +
                       " allele codes that differ from the data file's, first " + differentCodes.first,
                   "use the results of a clustering run on this data file, with the same allele codes");
  }
  if (otherOrder.count > 0) {
    findings.Error(file,
                   Count(otherOrder.count, "locus lists", "loci list") +
                       " its allele codes in another order than their first appearance in the data file, first " +
                       otherOrder.first,
                   "list each locus's alleles in the order they first appear in the data file, as the clustering "
                   "program writes them");
  }
  if (otherNames.count > 0) {
    findings.Error(file,
                   Count(otherNames.count, "marker name differs", "marker names differ") +
                       " from the data file's, first " + otherNames.first,
                   "use the results of a clustering run on this data file, with the loci in the same order");
  }
}

}  // namespace veltro::check

/*
 * Judges the clustering results file in two independent steps. CheckResultsFile goes from the
 * coarse to the fine: file, populations, rate, individuals, words, and last the numeric ranges,
 * which are tested on values converted as the run would hold them. CompareWithData sets the loci
 * and alleles of the results against those scanned from the data file. Both add to the same
 * Findings, and the second stays silent where the first has already reported a missing file or
 * rate.
 */
#include "check/results_findings.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "estimates/allele_match.h"
#include "estimates/number_text.h"
#include "estimates/ranges.h"

namespace veltro::check {
namespace {

// A value as the run ends up holding it: converted from the results file's
// text, written to the estimates file with "%f", read back at single
// precision. Frequencies are held at single precision before they are written.
float AsRead(double value) {
  // "%f" keeps six decimals, so 0.12345678 is read back as 0.123457 and 0.0000001 as 0. The buffer
  // holds even the largest double, which takes 309 digits before the point.
  char text[512];
  std::snprintf(text, sizeof text, "%f", value);
  return std::strtof(text, nullptr);
}

// The words of one kind that are not numbers.
struct WordTally {
  long long count = 0;
  std::string first;  // "TEXT" (WHERE)
  // The count moves only for a word that is not a number, and only the first such word is kept, so
  // a file full of bad words still gives one finding per kind.
  void Judge(bool number, const std::string& word, const std::string& where) {
    if (!number && count++ == 0) first = "\"" + word + "\" (" + where + ")";
  }
  void Report(const std::string& file, const char* kind, const char* kinds, const char* wanted,
              Findings& findings) const {
    if (count == 0) return;
    findings.Error(file, Count(count, kind, kinds) + " not " + wanted + ", first " + first,
                   std::string("write ") + wanted + " there");
  }
};

// Indexes both frequency columns by allele, so each locus needs an entry in frequencies whose two
// columns are at least as long as its codes.
void CheckWords(const std::string& file, const ResultsScan& results, Findings& findings) {
  WordTally rate, proportions, codes, frequencies;
  rate.Judge(IsDecimal(results.rate), results.rate, "the rate");
  for (std::size_t n = 0; n < results.ancestry.size(); ++n) {
    const AncestryLine& line = results.ancestry[n];
    // For these individuals Convert takes the value from the population number and never reads the
    // proportion text, so that text is not judged.
    if (line.population == 1 || line.population == 2) continue;
    proportions.Judge(IsDecimal(line.proportion), line.proportion,
                      "individual " + std::to_string(n + 1) + ", line " + std::to_string(line.line));
  }
  for (std::size_t l = 0; l < results.layout.loci.size(); ++l) {
    const ResultsLocus& locus = results.layout.loci[l];
    const FrequencyRows& rows = results.frequencies[l];
    for (std::size_t a = 0; a < locus.codes.size(); ++a) {
      const std::string where = "locus " + std::to_string(l + 1) + ", allele " + locus.codes[a];
      codes.Judge(IsWholeNumber(locus.codes[a]), locus.codes[a], "locus " + std::to_string(l + 1));
      frequencies.Judge(IsDecimal(rows.first[a]), rows.first[a], where + ", population 1");
      frequencies.Judge(IsDecimal(rows.second[a]), rows.second[a], where + ", population 2");
    }
  }
  rate.Report(file, "rate is", "rates are", "a number", findings);
  proportions.Report(file, "ancestry proportion is", "ancestry proportions are", "a number", findings);
  codes.Report(file, "allele code is", "allele codes are", "a whole number", findings);
  frequencies.Report(file, "allele frequency is", "allele frequencies are", "a number", findings);
}

// The estimates file the run would write, and the coding that lays it out
// locus by locus as the results file lists the alleles.
struct Converted {
  Settings settings;
  AlleleCoding coding;
  std::vector<float> values;
};

// Sizes come from the results file, not from the settings, so that they agree with the values
// gathered here. The values run in a fixed order: the rate, one per individual, then for each
// locus all frequencies of population 1 followed by all of population 2. Two individuals and one
// locus with 3 alleles give 1 + 2 + 6 = 9 values.
Converted Convert(const Settings& s, const ResultsScan& results) {
  Converted c;
  c.settings = s;
  c.settings.NUMINDS = static_cast<int>(results.ancestry.size());
  c.settings.NUMLOCI = static_cast<int>(results.layout.loci.size());
  c.settings.MAXPOPS = 2;
  c.settings.MAXALLELES = 0;
  for (const ResultsLocus& locus : results.layout.loci) {
    c.settings.MAXALLELES = std::max(c.settings.MAXALLELES, static_cast<int>(locus.codes.size()));
  }
  c.values.push_back(AsRead(std::strtod(results.rate.c_str(), nullptr)));
  for (const AncestryLine& line : results.ancestry) {
    const bool given = line.population == 1 || line.population == 2;
    // Population 1 becomes 0 and population 2 becomes 1.
    c.values.push_back(given ? static_cast<float>(line.population - 1)
                             : AsRead(std::strtod(line.proportion.c_str(), nullptr)));
  }
  // One row of MAXALLELES codes per locus, with unused places left 0; NumAlleles tells how many
  // are real. With MAXALLELES 3, the second allele of the third locus lies at 2 * 3 + 1 = 7.
  c.coding.Translation.assign(
      static_cast<std::size_t>(c.settings.NUMLOCI) * static_cast<std::size_t>(std::max(c.settings.MAXALLELES, 1)), 0);
  for (std::size_t l = 0; l < results.layout.loci.size(); ++l) {
    const ResultsLocus& locus = results.layout.loci[l];
    c.coding.NumAlleles.push_back(static_cast<int>(locus.codes.size()));
    for (std::size_t a = 0; a < locus.codes.size(); ++a) {
      c.coding.Translation[l * static_cast<std::size_t>(c.settings.MAXALLELES) + a] =
          static_cast<int>(std::strtol(locus.codes[a].c_str(), nullptr, 10));
    }
    for (const std::vector<std::string>* column : {&results.frequencies[l].first, &results.frequencies[l].second}) {
      for (const std::string& word : *column) {
        c.values.push_back(AsRead(static_cast<float>(std::strtod(word.c_str(), nullptr))));
      }
    }
  }
  return c;
}

// Expects words that CheckWords has accepted, since the conversion itself reports nothing.
void CheckRanges(const std::string& file, const Settings& s, const ResultsScan& results, Findings& findings) {
  const Converted c = Convert(s, results);
  const std::vector<OutOfRange> out = EstimatesOutOfRange(c.settings, c.coding, c.values, {});
  if (out.empty()) return;
  char value[64];
  std::snprintf(value, sizeof value, "%g", out[0].value);
  findings.Error(file,
                 Count(static_cast<long long>(out.size()), "estimate lies", "estimates lie") +
                     " outside its range, first " + out[0].what + ": " + value + " (valid " + out[0].range + ")",
                 "these are not the results of a clustering run of this data; run it again");
}

}  // namespace

void CheckResultsFile(const Settings& s, const ResultsScan& results, Findings& findings) {
  const std::string file = s.DATAFILE + "_f";
  if (!results.opened) {
    findings.Error(file, "the clustering results file cannot be opened",
                   "put the clustering program's results for " + s.DATAFILE + " beside it, named " + file);
    return;
  }
  // Does not return: the remaining checks still apply, so one pass can report several problems.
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
  // Only errors added by CheckWords hold back the range check; a wrong population or individual
  // count does not. A word that is not a number would convert to 0 and could bring a second,
  // misleading finding.
  const std::size_t before = findings.list.size();
  CheckWords(file, results, findings);
  if (findings.list.size() == before) CheckRanges(file, s, results, findings);
}

// Brings the scanned data into the coding and name forms that AlleleMismatches takes, then looks
// at allele order only if nothing mismatches.
void CompareWithData(const Settings& s, const DataScan& data, const ResultsScan& results, Findings& findings) {
  if (!results.opened || !results.rateFound) return;
  const std::string file = s.DATAFILE + "_f";
  Settings settings = s;
  AlleleCoding coding;
  settings.MAXALLELES = 0;
  for (const std::vector<int>& codes : data.alleleCodes) {
    settings.MAXALLELES = std::max(settings.MAXALLELES, static_cast<int>(codes.size()));
  }
  for (const std::vector<int>& codes : data.alleleCodes) {
    coding.NumAlleles.push_back(static_cast<int>(codes.size()));
    std::vector<int> row = codes;
    // Pads each locus to the same width. Codes 5 7 at one locus and 3 at the next give MAXALLELES
    // 2, Translation 5 7 3 0 and NumAlleles 2 1.
    row.resize(static_cast<std::size_t>(settings.MAXALLELES), 0);
    coding.Translation.insert(coding.Translation.end(), row.begin(), row.end());
  }
  std::vector<MarkerName> names(data.markerNames.size());
  for (std::size_t l = 0; l < names.size(); ++l) {
    // Filling first and copying one character less than the array holds keeps every name
    // null-terminated; a longer name is cut.
    names[l].fill('\0');
    data.markerNames[l].copy(names[l].data(), names[l].size() - 1);
  }
  const std::vector<std::string> mismatches =
      AlleleMismatches(settings, results.layout, coding, names, s.DATAFILE, file);
  if (!mismatches.empty()) {
    findings.Error(file,
                   Count(static_cast<long long>(mismatches.size()), "mismatch", "mismatches") +
                       " with the data file, first: " + mismatches[0],
                   "use the results of a clustering run on this data file");
    return;
  }
  // The run matches the rows by code, so another order is safe; said here
  // because a hand-made results file listed by code is often not what was meant.
  long long reordered = 0;
  std::string first;
  for (std::size_t l = 0; l < results.layout.loci.size() && l < data.alleleCodes.size(); ++l) {
    std::vector<int> codes;
    for (const std::string& code : results.layout.loci[l].codes) codes.push_back(std::atoi(code.c_str()));
    // The comparison depends on order: 2 1 against 1 2 counts as reordered although the codes are
    // the same.
    if (codes == data.alleleCodes[l]) continue;
    // Every such locus is counted, but only the first is spelled out.
    if (reordered++ == 0) {
      first = "locus " + std::to_string(l + 1) + " lists";
      for (int code : codes) first += " " + std::to_string(code);
      first += ", the data file has";
      for (int code : data.alleleCodes[l]) first += " " + std::to_string(code);
    }
  }
  if (reordered > 0) {
    findings.Warning(file,
                     Count(reordered, "locus lists", "loci list") +
                         " its alleles in another order than their first appearance in the data file (first: " + first +
                         "); the run matches them by code",
                     "nothing, if the codes are right; the clustering program lists them in order of appearance");
  }
}

}  // namespace veltro::check

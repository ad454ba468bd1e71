/*
 * Makes sure that the results file and the data file describe the same loci and alleles, then
 * builds the table that leads from a coded allele to its row in the results file. Mismatches are
 * first collected as sentences over all loci; only when there are none is the table built, because
 * building it relies on finding each data code among the listed ones. Codes are compared as
 * numbers, so "01" and "1" are the same allele.
 */
#include "estimates/allele_match.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unordered_map>

#include "base/kill.h"

namespace veltro {
namespace {

constexpr std::size_t kMismatchesShown = 10;

// Read as long long so that a code too large for int is not cut down to one that happens to match.
// Text that does not start with a number reads as 0.
long long CodeValue(const std::string& code) { return std::strtoll(code.c_str(), nullptr, 10); }

int DataCode(const Settings& s, const AlleleCoding& coding, int l, int a) {
  return coding.Translation[AlleleIndex(s, l, a)];
}

std::string DataCodes(const Settings& s, const AlleleCoding& coding, int l) {
  std::string text;
  for (int a = 0; a < coding.NumAlleles[static_cast<std::size_t>(l)]; ++a) {
    text += (a > 0 ? " " : "") + std::to_string(DataCode(s, coding, l, a));
  }
  return text.empty() ? "none" : text;
}

std::string Joined(const std::vector<std::string>& words) {
  std::string text;
  for (const std::string& word : words) text += (text.empty() ? "" : " ") + word;
  return text.empty() ? "none" : text;
}

// The marker name as the data file keeps it.
std::string KeptName(const MarkerName& name) {
  // The length is bounded by the array size, so a name that fills the array without a terminator
  // is still read correctly.
  return std::string(name.data(), ::strnlen(name.data(), name.size()));
}

// What is wrong with the codes of locus l, or empty.
std::string CodeProblems(const Settings& s, const ResultsLocus& locus, const AlleleCoding& coding, int l) {
  // Compares in both directions and returns the findings as one text in which each starts with ";
  // ", ready to follow the caller's sentence. With data codes 1 and 2 and listed codes 1, 3, 3 it
  // reports 3 as listed more than once, 3 as not in the data file (once per row) and 2 as missing.
  const int alleles = coding.NumAlleles[static_cast<std::size_t>(l)];
  std::unordered_map<long long, int> listed;  // code -> rows that give it
  std::string problems;
  auto add = [&problems](const std::string& problem) { problems += "; " + problem; };
  for (const std::string& code : locus.codes) {
    // Testing for exactly 2 reports a repeated code once, even when three or more rows give it.
    if (++listed[CodeValue(code)] == 2) add("code " + code + " is listed more than once");
  }
  for (const std::string& code : locus.codes) {
    bool known = false;
    for (int a = 0; a < alleles && !known; ++a) known = DataCode(s, coding, l, a) == CodeValue(code);
    if (!known) add("code " + code + " is not in the data file");
  }
  for (int a = 0; a < alleles; ++a) {
    const int code = DataCode(s, coding, l, a);
    if (listed.count(code) == 0) add("code " + std::to_string(code) + " is missing from the results file");
  }
  // Rows beyond the declared count are not read, so only fewer can be listed.
  if (locus.alleles != static_cast<long long>(locus.codes.size())) {
    add("it declares " + std::to_string(locus.alleles) + " alleles and lists " + std::to_string(locus.codes.size()));
  }
  return problems;
}

}  // namespace

std::vector<std::string> AlleleMismatches(const Settings& settings, const ResultsLayout& results,
                                          const AlleleCoding& coding, const std::vector<MarkerName>& names,
                                          const std::string& dataFile, const std::string& resultsFile) {
  // Returned alone, because the loop below uses the same index for both files and would run past
  // the shorter list of loci.
  if (static_cast<long long>(results.loci.size()) != settings.NUMLOCI) {
    return {"The results file " + resultsFile + " gives frequency tables for " + std::to_string(results.loci.size()) +
            " loci; the data file " + dataFile + " has " + std::to_string(settings.NUMLOCI) + "."};
  }
  // Names are compared only when there is one for each locus, which keeps the indexing below in
  // range.
  const bool named = settings.MARKERNAMES != 0 && names.size() == results.loci.size();
  std::vector<std::string> mismatches;
  for (int l = 0; l < settings.NUMLOCI; ++l) {
    const ResultsLocus& locus = results.loci[static_cast<std::size_t>(l)];
    const std::string kept = named ? KeptName(names[static_cast<std::size_t>(l)]) : std::string();
    const std::string where = "Locus " + std::to_string(l + 1) + (named ? " (marker " + kept + ")" : "");
    // The data file's names are held in a fixed-size array whose last place is for the terminator,
    // so longer names were cut. The results name is cut to the same length before comparing: with
    // an array of 5, "rs1234" would be compared as "rs12". An empty results name is not a
    // mismatch.
    const std::size_t keptLength = sizeof(MarkerName) - 1;
    if (named && !locus.name.empty() && locus.name.substr(0, keptLength) != kept) {
      mismatches.push_back(where + ": the results file " + resultsFile + " names the marker \"" + locus.name +
                           "\", the data file " + dataFile + " \"" + kept + "\".");
    }
    const std::string problems = CodeProblems(settings, locus, coding, l);
    if (!problems.empty()) {
      mismatches.push_back(where + ": the results file " + resultsFile + " gives the allele codes " +
                           Joined(locus.codes) + ", the data file " + dataFile + " has " +
                           DataCodes(settings, coding, l) + problems + ".");
    }
  }
  return mismatches;
}

// For each locus, maps code to row and then looks up each coded allele. If alleles 0 and 1 have
// codes 2 and 4 and the results file lists 4 then 2, their rows are 1 and 0. Entries past a
// locus's own allele count stay 0 and carry no meaning.
std::vector<int> RowOfAllele(const Settings& settings, const ResultsLayout& results, const AlleleCoding& coding) {
  // Widened before multiplying, since the product of two ints could overflow.
  std::vector<int> rows(static_cast<std::size_t>(static_cast<std::int64_t>(settings.NUMLOCI) * settings.MAXALLELES));
  std::unordered_map<long long, int> rowOfCode;
  for (int l = 0; l < settings.NUMLOCI; ++l) {
    const ResultsLocus& locus = results.loci[static_cast<std::size_t>(l)];
    // The map is reused between loci; without clearing, a code from the previous locus could
    // supply a wrong row.
    rowOfCode.clear();
    for (std::size_t row = 0; row < locus.codes.size(); ++row) rowOfCode[CodeValue(locus.codes[row])] = static_cast<int>(row);
    for (int a = 0; a < coding.NumAlleles[static_cast<std::size_t>(l)]; ++a) {
      const std::size_t at = AlleleIndex(settings, l, a);
      // Throws when a code is not listed, which AlleleMismatches rules out beforehand; call this
      // function only after that check has found nothing.
      rows[at] = rowOfCode.at(DataCode(settings, coding, l, a));
    }
  }
  return rows;
}

std::vector<int> MatchResultsToData(const Settings& settings, const ResultsLayout& results,
                                    const AlleleCoding& coding, const std::vector<MarkerName>& names,
                                    const std::string& dataFile, const std::string& resultsFile) {
  const std::vector<std::string> mismatches = AlleleMismatches(settings, results, coding, names, dataFile, resultsFile);
  if (mismatches.empty()) return RowOfAllele(settings, results, coding);
  for (std::size_t i = 0; i < mismatches.size() && i < kMismatchesShown; ++i) std::printf("%s\n", mismatches[i].c_str());
  // With 13 mismatches, ten are printed and this line reports 3 more.
  if (mismatches.size() > kMismatchesShown) {
    std::printf("... and %zu more mismatches.\n", mismatches.size() - kMismatchesShown);
  }
  Kill();
}

}  // namespace veltro

/*
 * Reads the results text in one pass: ScanResultsFile hands each line to ResultsReader, whose
 * stage decides what the line can mean. Stages run forward from the counts to the ancestry rows,
 * then alternate between a locus header and its frequency rows until a line with "Here". The
 * reader writes straight into the caller's ResultsScan, where layout.loci and frequencies grow
 * together, so one index means the same locus in both.
 */
#include "check/results_scan.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

namespace veltro::check {
namespace {

bool Contains(const std::string& line, const char* word) { return line.find(word) != std::string::npos; }

std::vector<std::string> Words(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> words;
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

std::string WordAt(const std::vector<std::string>& words, std::size_t i) {
  return i < words.size() ? words[i] : std::string();
}

// The first word after the first colon, or "".
std::string AfterColon(const std::string& line) {
  const std::size_t colon = line.find(':');
  if (colon == std::string::npos) return std::string();
  // Blanks and further colons before the word are skipped, and either one ends it: "Locus 3 :
  // rs7:A" gives "rs7".
  const std::size_t begin = line.find_first_not_of(" :", colon);
  if (begin == std::string::npos) return std::string();
  const std::size_t end = line.find_first_of(" :", begin);
  return line.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
}

// Stages as the converter meets them.
enum Stage { kCounts, kRate, kHeading, kAncestry, kBetweenLoci, kFrequencies, kDone };

class ResultsReader {
 public:
  explicit ResultsReader(ResultsScan& out) : out_(out) {}

  void Line(std::string line, std::int64_t number) {
    // The stream is binary, so a CR LF file leaves the CR here; an empty line would then not look
    // empty to Frequencies and the locus would never end.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    for (char& c : line) c = c == '\t' ? ' ' : c;
    switch (stage_) {
      case kCounts:
        // The two words must come on different lines, in this order: the line that sets
        // sawIndividuals_ is not tested for "loci".
        if (!sawIndividuals_) {
          sawIndividuals_ = Contains(line, "individual");
        } else if (Contains(line, "loci")) {
          stage_ = kRate;
        }
        break;
      case kRate:
        Rate(line);
        break;
      case kHeading:
        if (Contains(line, "Miss") && Contains(line, "Pop")) stage_ = kAncestry;
        break;
      case kAncestry:
        Ancestry(line, number);
        break;
      case kBetweenLoci:
        BetweenLoci(line);
        break;
      case kFrequencies:
        Frequencies(line);
        break;
      case kDone:
        break;
    }
  }

 private:
  void Rate(const std::string& line) {
    if (Contains(line, "populations assumed")) {
      out_.populations = std::atoi(line.substr(0, line.find("populations assumed")).c_str());
    } else if (Contains(line, "Mean value of r")) {
      const std::size_t equals = line.find('=');
      if (equals != std::string::npos) {
        // The value is the first word between the first '=' and the next one or the line end:
        // "Mean value of r = 1.5 sd = 0.2" gives "1.5". Without any '=' rate stays empty, though
        // rateFound is still set.
        const std::size_t next = line.find('=', equals + 1);
        out_.rate = WordAt(Words(line.substr(equals + 1, next == std::string::npos ? next : next - equals - 1)), 0);
      }
      out_.rateFound = true;
      stage_ = kHeading;
    }
  }

  void Ancestry(const std::string& line, std::int64_t number) {
    const std::vector<std::string> words = Words(line);
    // A line of blanks alone also ends the table, unlike in Frequencies, where only a truly empty
    // line ends the rows.
    if (words.empty()) {
      stage_ = kBetweenLoci;
      return;
    }
    const std::string third = WordAt(words, 2);
    out_.ancestry.push_back({number, std::atoi(third.c_str()), AfterColon(line)});
  }

  void BetweenLoci(const std::string& line) {
    if (Contains(line, "Here")) {
      stage_ = kDone;
    } else if (Contains(line, "allele")) {
      ResultsLocus locus;
      locus.name = pendingName_;
      locus.alleles = std::atoll(line.substr(0, line.find("allele")).c_str());
      out_.layout.loci.push_back(locus);
      out_.frequencies.emplace_back();
      // Cleared so that a locus without its own "Locus" line gets an empty name, not the previous
      // one's.
      pendingName_.clear();
      stage_ = kFrequencies;
    } else if (Contains(line, "Locus")) {
      pendingName_ = AfterColon(line);
    }
  }

  void Frequencies(const std::string& line) {
    if (line.empty()) {
      stage_ = kBetweenLoci;
      return;
    }
    if (Contains(line, "missing")) return;
    ResultsLocus& locus = out_.layout.loci.back();
    // Rows beyond the declared count are not read.
    if (static_cast<long long>(locus.codes.size()) >= locus.alleles) return;
    const std::vector<std::string> words = Words(line);
    // WordAt gives "" for a missing column, so codes, first and second stay equally long even on a
    // short row.
    locus.codes.push_back(WordAt(words, 0));
    out_.frequencies.back().first.push_back(WordAt(words, 1));
    out_.frequencies.back().second.push_back(WordAt(words, 2));
  }

  ResultsScan& out_;
  Stage stage_ = kCounts;
  bool sawIndividuals_ = false;
  std::string pendingName_;
};

}  // namespace

ResultsScan ScanResultsFile(const std::string& path) {
  ResultsScan scan;
  // A folder opens as a stream here but holds no lines.
  std::error_code error;
  if (std::filesystem::is_directory(path, error)) return scan;
  std::ifstream in(path, std::ios::binary);
  if (!in) return scan;
  scan.opened = true;
  ResultsReader reader(scan);
  std::int64_t number = 0;
  for (std::string line; std::getline(in, line);) reader.Line(line, ++number);
  return scan;
}

}  // namespace veltro::check

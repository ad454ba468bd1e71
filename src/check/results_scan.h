// The clustering program's results file as `veltro check` reads it: the
// lines the converter uses, in the converter's order, kept as text so that
// each value can be judged (a number? in range?), and each locus's codes and
// marker name in the form the run matches them to the data's alleles.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "estimates/parser.h"

namespace veltro::check {

struct AncestryLine {
  std::int64_t line;       // from 1
  int population;          // the third field; 1 and 2 need no proportion
  std::string proportion;  // the word after the colon
};

// A locus's frequencies as written in its rows, both populations.
struct FrequencyRows {
  std::vector<std::string> first, second;
};

struct ResultsScan {
  bool opened = false;
  int populations = 2;  // as declared; 2 when not declared
  bool rateFound = false;
  std::string rate;
  std::vector<AncestryLine> ancestry;
  ResultsLayout layout;                    // per locus: name, declared count, codes
  std::vector<FrequencyRows> frequencies;  // per locus, one per code
};

// Reads the results file at path as the converter reads it (tabs like
// blanks, CR LF like LF). opened is false when the file cannot be read.
ResultsScan ScanResultsFile(const std::string& path);

}  // namespace veltro::check

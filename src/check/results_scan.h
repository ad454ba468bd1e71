// The clustering program's results file as `veltro check` reads it: the
// lines the converter uses, in the converter's order, kept as text so that
// each value can be judged (a number? in range?) and each locus's allele
// codes and marker name compared with the data file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace veltro::check {

struct AncestryLine {
  std::int64_t line;       // from 1
  int population;          // the third field; 1 and 2 need no proportion
  std::string proportion;  // the word after the colon
};

struct ResultsLocus {
  std::int64_t line;  // of its "alleles" line
  std::string name;   // after the colon of the "Locus" line before it; may be empty
  std::vector<std::string> codes, first, second;  // per allele row: the code and both frequencies
};

struct ResultsScan {
  bool opened = false;
  std::int64_t carriageReturnLines = 0;
  std::int64_t tabLines = 0;  // ancestry lines holding a tab
  int populations = 2;        // as declared; 2 when not declared
  bool rateFound = false;
  std::string rate;
  std::vector<AncestryLine> ancestry;
  std::vector<ResultsLocus> loci;
};

// Reads the results file at path. Tabs count as blanks and carriage returns
// at line ends are dropped (both counted), so that the rest can be judged
// apart from them. opened is false when the file cannot be read.
ResultsScan ScanResultsFile(const std::string& path);

}  // namespace veltro::check

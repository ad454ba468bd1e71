// Global ancestry estimates of a clustering run with K populations: a .Q
// file with one line per sample (in the genotype file's sample order) holding
// the K ancestry proportions, and a .P file with one line per marker (in the
// genotype file's marker order, every marker of the input) holding the K
// populations' frequencies of the marker's allele 2 (a .bim's fifth-column
// allele, A1; a VCF's ALT). Blank lines are passed over.
#pragma once

#include <istream>
#include <string>
#include <vector>

#include "prepare/text_table.h"

namespace veltro::prepare {

// The populations a clustering run may have for prepare.
constexpr int kLeastPopulations = 2;
constexpr int kMostPopulations = 8;

// The values of one line, one per population, in the file's column order.
using PopulationValues = std::vector<double>;

struct PopulationTable {
  std::vector<PopulationValues> rows;  // one per line that holds values, in file order
  LineTally lines;               // the file's lines, for messages that count the rows
};

// Reads a .Q table: exactly `populations` columns per line (2 to 8), each a
// proportion in [0, 1], summing to 1 within the precision printed on the
// line: the sum must differ from 1 by less than half a unit in the last
// printed decimal place of each value, added over the columns. Values printed to 6 decimals must
// so sum to 1 within less than 0.000001 (exactly 1 when both have 6), and
// "0.5 0.4", "0 0" and "1 1" are refused. A value's places count its
// exponent ("1e-5" has 5); places beyond 12 count as 12, which covers the
// rounding of the values as read. Throws PrepareError naming the line, the
// values and their sum; a line with another count of columns is refused
// naming both counts (and --ancestries when the count found could be one).
PopulationTable ReadQ(std::istream& in, const std::string& name, int populations = 2);

// Reads a .P table: exactly `populations` columns per line, each a frequency
// in [0, 1].
PopulationTable ReadP(std::istream& in, const std::string& name, int populations = 2);

// Either table from a file.
PopulationTable ReadQFile(const std::string& path, int populations);
PopulationTable ReadPFile(const std::string& path, int populations);

}  // namespace veltro::prepare

// Global ancestry estimates in the layout of ADMIXTURE-style tools for K = 2:
// a .Q file with one line per sample (in the genotype file's sample order)
// holding the two ancestry proportions, and a .P file with one line per
// marker (in the genotype file's marker order, every marker of the input)
// holding the two populations' frequencies of the marker's allele 2 (a
// .bim's fifth-column allele, A1; a VCF's ALT). Blank lines are passed over.
#pragma once

#include <istream>
#include <string>
#include <vector>

#include "prepare/text_table.h"

namespace veltro::prepare {

// Column pairs as read; first and second are the file's columns 1 and 2.
struct ColumnPair {
  double first = 0.0;
  double second = 0.0;
};

struct ColumnPairTable {
  std::vector<ColumnPair> rows;  // one per line that holds values, in file order
  LineTally lines;               // the file's lines, for messages that count the rows
};

// Reads a .Q table: exactly two columns per line, each a proportion in
// [0, 1], summing to 1 within the precision printed on the line: the sum
// must differ from 1 by less than half a unit in the last printed decimal
// place of each value, added over the two. Values printed to 6 decimals must
// so sum to 1 within less than 0.000001 (exactly 1 when both have 6), and
// "0.5 0.4", "0 0" and "1 1" are refused. A value's places count its
// exponent ("1e-5" has 5); places beyond 12 count as 12, which covers the
// rounding of the values as read. Throws PrepareError naming the line, the
// values and their sum.
ColumnPairTable ReadQ(std::istream& in, const std::string& name);

// Reads a .P table: exactly two columns per line, each a frequency in [0, 1].
ColumnPairTable ReadP(std::istream& in, const std::string& name);

// Either table from a file.
ColumnPairTable ReadQFile(const std::string& path);
ColumnPairTable ReadPFile(const std::string& path);

}  // namespace veltro::prepare

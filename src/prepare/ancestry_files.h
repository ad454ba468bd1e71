// Global ancestry estimates in the layout of ADMIXTURE-style tools for K = 2:
// a .Q file with one line per sample (in the genotype file's sample order)
// holding the two ancestry proportions, and a .P file with one line per
// marker (in the genotype file's marker order, every marker of the input)
// holding the two populations' frequencies of the marker's allele 2 (a
// .bim's fifth-column allele, A1; a VCF's ALT).
#pragma once

#include <istream>
#include <string>
#include <vector>

namespace veltro::prepare {

// Column pairs as read; first and second are the file's columns 1 and 2.
struct ColumnPair {
  double first = 0.0;
  double second = 0.0;
};

// Reads a .Q table: exactly two columns per line, each a proportion in
// [0, 1], summing to 1 within the precision printed on the line (one unit of
// its last decimal place). Throws PrepareError naming the line.
std::vector<ColumnPair> ReadQ(std::istream& in, const std::string& name);

// Reads a .P table: exactly two columns per line, each a frequency in [0, 1].
std::vector<ColumnPair> ReadP(std::istream& in, const std::string& name);

// Either table from a file.
std::vector<ColumnPair> ReadQFile(const std::string& path);
std::vector<ColumnPair> ReadPFile(const std::string& path);

}  // namespace veltro::prepare

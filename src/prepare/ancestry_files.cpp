/*
 * Turns two-column text tables into vectors of pairs, one per line that TextTable hands out and in
 * the same order. ReadQ and ReadP share one loop, ReadPairs, and differ in the word used in
 * messages and in a check run on each line right after its range test. The first bad line ends the
 * read with a PrepareError, so a caller gets the whole table or nothing.
 */
#include "prepare/ancestry_files.h"

#include <cmath>
#include <filesystem>
#include <fstream>

#include "prepare/prepare_error.h"
#include "prepare/text_table.h"

namespace veltro::prepare {
namespace {

// The two values of a line, each in [0, 1]; what names the values in messages.
ColumnPair ReadPair(const TextTable& table, const std::vector<std::string>& fields, const char* what) {
  if (fields.size() != 2) {
    throw PrepareError(table.Where() + "expected 2 columns (one " + what + " per ancestral population), found " +
                       std::to_string(fields.size()));
  }
  double values[2];
  for (int k = 0; k < 2; ++k) {
    // The parse is tested first, so the range tests see only a value it accepted; 0 and 1
    // themselves pass.
    if (!ParseReal(fields[static_cast<size_t>(k)], values[k]) || values[k] < 0.0 || values[k] > 1.0) {
      throw PrepareError(table.Where() + what + " " + Quoted(fields[static_cast<size_t>(k)]) +
                         " is not a number in [0, 1]");
    }
  }
  return {values[0], values[1]};
}

// check receives the raw fields beside the parsed pair because ReadQ needs the printed digits,
// which the doubles no longer show.
template <typename CheckLine>
std::vector<ColumnPair> ReadPairs(std::istream& in, const std::string& name, const char* what, CheckLine check) {
  TextTable table(in, name);
  std::vector<ColumnPair> pairs;
  for (std::vector<std::string> fields; table.Next(fields);) {
    pairs.push_back(ReadPair(table, fields, what));
    check(table, fields, pairs.back());
  }
  // Callers can rely on at least one pair in the result.
  if (pairs.empty()) throw PrepareError(name + ": empty");
  return pairs;
}

}  // namespace

std::vector<ColumnPair> ReadQ(std::istream& in, const std::string& name) {
  return ReadPairs(in, name, "proportion",
                   [](const TextTable& table, const std::vector<std::string>& fields, const ColumnPair& pair) {
                     // The finer of the two values sets the tolerance: for 0.5 and 0.499 it is
                     // 0.001, so their sum of 0.999 passes. The added 1e-12 absorbs binary
                     // rounding when the gap is exactly one unit.
                     const int decimals = std::max(Decimals(fields[0]), Decimals(fields[1]));
                     const double tolerance = std::pow(10.0, -decimals) + 1e-12;
                     if (std::fabs(pair.first + pair.second - 1.0) > tolerance) {
                       throw PrepareError(table.Where() + "proportions " + fields[0] + " and " + fields[1] +
                                          " do not sum to 1");
                     }
                   });
}

std::vector<ColumnPair> ReadP(std::istream& in, const std::string& name) {
  // Nothing is checked across the pair: the two frequencies belong to different populations and
  // need not sum to 1.
  return ReadPairs(in, name, "frequency", [](const TextTable&, const std::vector<std::string>&, const ColumnPair&) {});
}

std::vector<ColumnPair> ReadQFile(const std::string& path) {
  std::ifstream in = OpenTextFile(path);
  return ReadQ(in, path);
}

std::vector<ColumnPair> ReadPFile(const std::string& path) {
  std::ifstream in = OpenTextFile(path);
  return ReadP(in, path);
}

}  // namespace veltro::prepare

#include "prepare/ancestry_files.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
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
    if (!ParseReal(fields[static_cast<std::size_t>(k)], values[k]) || values[k] < 0.0 || values[k] > 1.0) {
      throw PrepareError(table.Where() + what + " " + Quoted(fields[static_cast<std::size_t>(k)]) +
                         " is not a number in [0, 1]");
    }
  }
  return {values[0], values[1]};
}

template <typename CheckLine>
ColumnPairTable ReadPairs(std::istream& in, const std::string& name, const char* what, CheckLine check) {
  TextTable table(in, name);
  ColumnPairTable pairs;
  for (std::vector<std::string> fields; table.Next(fields);) {
    pairs.rows.push_back(ReadPair(table, fields, what));
    check(table, fields, pairs.rows.back());
  }
  if (pairs.rows.empty()) throw PrepareError(name + ": empty");
  pairs.lines = table.Lines();
  return pairs;
}

// Printed places beyond this count as this many: far below any printed
// precision, far above a double's rounding of a sum near 1.
constexpr int kFinestPlaces = 12;

// A value as text with the given places; trimmed, without trailing zeros.
std::string FixedText(double value, int places, bool trimmed) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", places, value);
  std::string fixed = text;
  if (trimmed && fixed.find('.') != std::string::npos) {
    fixed.erase(fixed.find_last_not_of('0') + 1);
    if (fixed.back() == '.') fixed.pop_back();
  }
  return fixed;
}

// Refuses a row whose sum is not within the tolerance its printed places give
// (see ReadQ). Counted in units of the row's finest place, in which the
// distance from 1 is a whole number and twice the tolerance is one too, so
// that a row exactly at the limit is refused whatever the binary rounding.
void CheckSumsToOne(const TextTable& table, const std::vector<std::string>& fields, const ColumnPair& pair) {
  const int places[2] = {std::min(Decimals(fields[0]), kFinestPlaces), std::min(Decimals(fields[1]), kFinestPlaces)};
  const int finest = std::max(places[0], places[1]);
  const double sum = pair.first + pair.second;
  const long long unitsOff = std::llabs(std::llround((sum - 1.0) * std::pow(10.0, finest)));
  long long twiceTolerance = 0;  // in units of the finest place
  for (int p : places) twiceTolerance += std::llround(std::pow(10.0, finest - p));
  if (2 * unitsOff < twiceTolerance) return;
  throw PrepareError(table.Where() + "proportions " + fields[0] + " and " + fields[1] + " do not sum to 1: their sum is " +
                     FixedText(sum, finest, false) + ", but proportions printed to these decimals sum to 1 within less than " +
                     FixedText(0.5 * static_cast<double>(twiceTolerance) * std::pow(10.0, -finest), finest + 1, true));
}

}  // namespace

ColumnPairTable ReadQ(std::istream& in, const std::string& name) {
  return ReadPairs(in, name, "proportion", CheckSumsToOne);
}

ColumnPairTable ReadP(std::istream& in, const std::string& name) {
  return ReadPairs(in, name, "frequency", [](const TextTable&, const std::vector<std::string>&, const ColumnPair&) {});
}

ColumnPairTable ReadQFile(const std::string& path) {
  std::ifstream in = OpenTextFile(path);
  return ReadQ(in, path);
}

ColumnPairTable ReadPFile(const std::string& path) {
  std::ifstream in = OpenTextFile(path);
  return ReadP(in, path);
}

}  // namespace veltro::prepare

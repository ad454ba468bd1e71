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

// The values of a line, one per population, each in [0, 1]; what names the
// values in messages.
PopulationValues ReadValues(const TextTable& table, const std::vector<std::string>& fields, int populations,
                            const char* what) {
  const long long found = static_cast<long long>(fields.size());
  if (found != populations) {
    const bool otherRun = found >= kLeastPopulations && found <= kMostPopulations;
    throw PrepareError(table.Where() + "expected " + std::to_string(populations) + " columns (one " + what +
                       " per ancestral population), found " + std::to_string(found) +
                       (otherRun ? "; a clustering run with " + std::to_string(found) +
                                        " populations needs --ancestries " + std::to_string(found)
                                  : std::string()));
  }
  PopulationValues values(fields.size());
  for (size_t k = 0; k < fields.size(); ++k) {
    if (!ParseReal(fields[k], values[k]) || values[k] < 0.0 || values[k] > 1.0) {
      throw PrepareError(table.Where() + what + " " + Quoted(fields[k]) + " is not a number in [0, 1]");
    }
  }
  return values;
}

template <typename CheckLine>
PopulationTable ReadRows(std::istream& in, const std::string& name, int populations, const char* what,
                         CheckLine check) {
  TextTable table(in, name);
  PopulationTable rows;
  for (std::vector<std::string> fields; table.Next(fields);) {
    rows.rows.push_back(ReadValues(table, fields, populations, what));
    check(table, fields, rows.rows.back());
  }
  if (rows.rows.empty()) throw PrepareError(name + ": empty");
  rows.lines = table.Lines();
  return rows;
}

// "a and b", "a, b and c".
std::string Listed(const std::vector<std::string>& fields) {
  std::string text = fields[0];
  for (size_t k = 1; k < fields.size(); ++k) text += (k + 1 == fields.size() ? " and " : ", ") + fields[k];
  return text;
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
void CheckSumsToOne(const TextTable& table, const std::vector<std::string>& fields, const PopulationValues& values) {
  std::vector<int> places;
  for (const std::string& field : fields) places.push_back(std::min(Decimals(field), kFinestPlaces));
  const int finest = *std::max_element(places.begin(), places.end());
  double sum = 0.0;
  for (double value : values) sum += value;
  const long long unitsOff = std::llabs(std::llround((sum - 1.0) * std::pow(10.0, finest)));
  long long twiceTolerance = 0;  // in units of the finest place
  for (int p : places) twiceTolerance += std::llround(std::pow(10.0, finest - p));
  if (2 * unitsOff < twiceTolerance) return;
  throw PrepareError(table.Where() + "proportions " + Listed(fields) + " do not sum to 1: their sum is " +
                     FixedText(sum, finest, false) + ", but proportions printed to these decimals sum to 1 within less than " +
                     FixedText(0.5 * static_cast<double>(twiceTolerance) * std::pow(10.0, -finest), finest + 1, true));
}

}  // namespace

PopulationTable ReadQ(std::istream& in, const std::string& name, int populations) {
  return ReadRows(in, name, populations, "proportion", CheckSumsToOne);
}

PopulationTable ReadP(std::istream& in, const std::string& name, int populations) {
  return ReadRows(in, name, populations, "frequency",
                  [](const TextTable&, const std::vector<std::string>&, const PopulationValues&) {});
}

PopulationTable ReadQFile(const std::string& path, int populations) {
  std::ifstream in = OpenTextFile(path);
  return ReadQ(in, path, populations);
}

PopulationTable ReadPFile(const std::string& path, int populations) {
  std::ifstream in = OpenTextFile(path);
  return ReadP(in, path, populations);
}

}  // namespace veltro::prepare

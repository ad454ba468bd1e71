/*
 * Writes and reads the table of traits and covariates as tab-separated text, with a heading line
 * that names the trait and its kind and a second line that names the columns. The reader takes the
 * trait name from the heading, requires it again as the third column, and then holds each row to
 * the header's field count. Labels, sample IDs, traits and covariate rows grow together, so one
 * index addresses the same individual in all of them. On an error the table keeps the rows read so
 * far.
 */
#include "regression/traits_table.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <sstream>

#include "regression/number_or_na.h"

namespace veltro {
namespace {

constexpr const char* kHeading = "# veltro traits: trait ";

std::string ValueText(double value) {
  if (std::isnan(value)) return "NA";
  char text[32];
  // Seventeen significant digits identify any double, so the loop ends with an exact text at the
  // latest there. 0.1 already reads back at 15 digits and stays \"0.1\", while the sum 0.1 + 0.2
  // needs all 17.
  for (int digits = 15; digits <= 17; ++digits) {
    std::snprintf(text, sizeof text, "%.*g", digits, value);
    if (std::strtod(text, nullptr) == value) break;
  }
  return text;
}

std::vector<std::string> Fields(const std::string& line) {
  std::vector<std::string> fields;
  std::string field;
  std::istringstream in(line);
  while (std::getline(in, field, '\t')) fields.push_back(field);
  // getline yields no field after a final tab, so \"a<TAB>\" would count as one field instead of
  // two. Adding the empty field lets the reader name the column whose value is absent.
  if (!line.empty() && line.back() == '\t') fields.emplace_back();
  return fields;
}


}  // namespace

const char* TraitKindName(TraitKind kind) { return kind == TraitKind::kBinary ? "binary" : "quantitative"; }

std::string FormatTraitsTable(const TraitsTable& table) {
  std::string text = std::string(kHeading) + table.traitName + " " + TraitKindName(table.kind) + "\n";
  text += "label\tIID\t" + table.traitName;
  for (const std::string& name : table.covariateNames) text += "\t" + name;
  text += "\n";
  for (std::size_t n = 0; n < table.labels.size(); ++n) {
    text += table.labels[n] + "\t" + table.sampleIds[n] + "\t" + ValueText(table.trait[n]);
    for (double value : table.covariates[n]) text += "\t" + ValueText(value);
    text += "\n";
  }
  return text;
}

std::string ReadTraitsTable(std::istream& in, const std::string& name, TraitsTable& table) {
  table = TraitsTable{};
  std::string line;
  const std::string heading(kHeading);
  if (!std::getline(in, line) || line.compare(0, heading.size(), heading) != 0) {
    return name + " line 1: expected \"" + heading + "NAME quantitative|binary\"";
  }
  std::istringstream words(line.substr(heading.size()));
  std::string kind;
  if (!(words >> table.traitName >> kind) || (kind != "quantitative" && kind != "binary")) {
    return name + " line 1: expected a trait name and \"quantitative\" or \"binary\", found \"" + line + "\"";
  }
  table.kind = kind == "binary" ? TraitKind::kBinary : TraitKind::kQuantitative;
  if (!std::getline(in, line)) return name + ": no header line";
  const std::vector<std::string> header = Fields(line);
  // The size test comes first because it guards the three lookups here and the header.begin() + 3
  // below.
  if (header.size() < 3 || header[0] != "label" || header[1] != "IID" || header[2] != table.traitName) {
    return name + " line 2: expected the header \"label IID " + table.traitName + " ...\", found \"" + line + "\"";
  }
  table.covariateNames.assign(header.begin() + 3, header.end());
  for (long long number = 3; std::getline(in, line); ++number) {
    const std::string where = name + " line " + std::to_string(number) + ": ";
    const std::vector<std::string> fields = Fields(line);
    if (fields.size() != header.size()) {
      return where + "expected " + std::to_string(header.size()) + " fields, found " + std::to_string(fields.size());
    }
    table.labels.push_back(fields[0]);
    table.sampleIds.push_back(fields[1]);
    // Label and IID are left out of values, so field f lands at f - 2: the trait at 0 and the
    // covariates from 1.
    std::vector<double> values(fields.size() - 2);
    for (std::size_t f = 2; f < fields.size(); ++f) {
      if (!ReadNumberOrNA(fields[f], values[f - 2])) {
        return where + "expected a number or NA in column " + header[f] + ", found \"" + fields[f] + "\"";
      }
    }
    const double trait = values[0];
    // NaN differs from both 0.0 and 1.0, so without the isnan test a missing trait would be
    // refused.
    if (table.kind == TraitKind::kBinary && !std::isnan(trait) && trait != 0.0 && trait != 1.0) {
      return where + "expected a binary trait of 0, 1 or NA, found \"" + fields[2] + "\"";
    }
    table.trait.push_back(trait);
    table.covariates.emplace_back(values.begin() + 1, values.end());
  }
  return "";
}

std::string ReadTraitsFile(const std::string& path, TraitsTable& table) {
  std::ifstream in(path);
  if (!in) return "Cannot open the traits file \"" + path + "\" of --regression.";
  return ReadTraitsTable(in, path, table);
}

}  // namespace veltro

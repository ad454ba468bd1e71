/*
 * Reads the marker and sample tables of a run folder into rows and checks them against the size of
 * the run. ReadPreparedTables opens each table, parses it and compares its row count; both parsers
 * share ReadTable, which locates the columns by name and passes every non-empty row to a callback
 * that checks and stores it. Rows keep the file's order, since later code matches them to the data
 * by position. Trouble is thrown as LocalAncestryError.
 */
#include "ancestry_io/prepared_tables.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <functional>

#include "ancestry_io/local_ancestry.h"
#include "ancestry_io/tab_fields.h"

namespace veltro {
namespace {

std::string Where(const std::string& fileName, long long line) {
  return "\"" + fileName + "\" line " + std::to_string(line) + ": ";
}

// Reads a header row, finds each wanted column and hands every later
// non-empty row's fields, with its line number, to row.
void ReadTable(std::istream& in, const std::string& fileName, const std::vector<std::string>& wanted,
               const std::function<void(const std::vector<std::string>&, const std::vector<std::size_t>&, long long)>&
                   row) {
  std::string line;
  if (!std::getline(in, line)) throw LocalAncestryError("\"" + fileName + "\" is empty: expected a header row");
  // getline leaves the '\r' of a Windows line end, which would otherwise stick to the last
  // column's name and hide it from the search.
  if (!line.empty() && line.back() == '\r') line.pop_back();
  const std::vector<std::string> header = SplitTabs(line);
  // Positions are stored in the order of wanted, not of the file. For a header of id, chromosome,
  // bp, allele1, allele2 the marker columns become 1, 2, 0, 3, 4, so the callback's at[1] is bp
  // wherever it stands. If a name occurs twice, the first column counts.
  std::vector<std::size_t> columns;
  for (const std::string& name : wanted) {
    const auto found = std::find(header.begin(), header.end(), name);
    if (found == header.end()) throw LocalAncestryError(Where(fileName, 1) + "no column \"" + name + "\" in the header");
    columns.push_back(static_cast<std::size_t>(found - header.begin()));
  }
  // The number rises for blank lines too, so messages give the line as an editor shows it.
  for (long long number = 2; std::getline(in, line); ++number) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) continue;
    const std::vector<std::string> fields = SplitTabs(line);
    // This check keeps every stored column position inside fields, so the callbacks can index
    // without testing. Extra fields are let through.
    if (fields.size() < header.size()) {
      throw LocalAncestryError(Where(fileName, number) + "expected " + std::to_string(header.size()) +
                               " tab-separated fields, found " + std::to_string(fields.size()));
    }
    row(fields, columns, number);
  }
}

std::ifstream OpenTable(const char* name) {
  std::ifstream in(name);
  if (!in) {
    throw LocalAncestryError("cannot open \"" + std::string(name) +
                             "\": the local-ancestry files need the marker and sample tables that `veltro "
                             "prepare` writes into the run folder");
  }
  return in;
}

// The tables are tied to the data by row number, so a count that differs means they describe
// another data set.
void RequireRows(const char* name, std::size_t rows, const char* what, int expected, const char* key) {
  if (rows == static_cast<std::size_t>(expected)) return;
  throw LocalAncestryError("\"" + std::string(name) + "\" describes " + std::to_string(rows) + " " + what + ", but " +
                           key + " is " + std::to_string(expected));
}

}  // namespace

std::vector<MarkerRow> ReadMarkerRows(std::istream& in, const std::string& fileName) {
  std::vector<MarkerRow> markers;
  ReadTable(in, fileName, {"chromosome", "bp", "id", "allele1", "allele2"},
            [&](const std::vector<std::string>& fields, const std::vector<std::size_t>& at, long long number) {
              MarkerRow marker;
              marker.chromosome = fields[at[0]];
              const std::string& bp = fields[at[1]];
              char* end = nullptr;
              // strtoll sets errno on overflow but does not clear it on success, so an older error
              // would otherwise refuse a good number.
              errno = 0;
              marker.position = std::strtoll(bp.c_str(), &end, 10);
              // "1e6" fails because parsing stops at the e, "0" because positions start at 1, and
              // a number too large for long long through errno.
              if (bp.empty() || *end != '\0' || errno != 0 || marker.position < 1) {
                throw LocalAncestryError(Where(fileName, number) + "position \"" + bp +
                                         "\" is not a whole number of base pairs from 1");
              }
              marker.id = fields[at[2]];
              if (marker.id.empty()) throw LocalAncestryError(Where(fileName, number) + "the marker ID is empty");
              // Alleles may be empty here; the VCF writer turns an empty second allele into ".".
              marker.allele1 = fields[at[3]];
              marker.allele2 = fields[at[4]];
              markers.push_back(std::move(marker));
            });
  return markers;
}

std::vector<SampleRow> ReadSampleRows(std::istream& in, const std::string& fileName) {
  std::vector<SampleRow> samples;
  ReadTable(in, fileName, {"label", "sample_id"},
            [&](const std::vector<std::string>& fields, const std::vector<std::size_t>& at, long long number) {
              // The label may be empty, but the sample ID may not.
              if (fields[at[1]].empty()) throw LocalAncestryError(Where(fileName, number) + "the sample ID is empty");
              samples.push_back(SampleRow{fields[at[0]], fields[at[1]]});
            });
  return samples;
}

PreparedTables ReadPreparedTables(int numLoci, int numInds) {
  PreparedTables tables;
  std::ifstream markers = OpenTable(kMarkerTableName);
  tables.markers = ReadMarkerRows(markers, kMarkerTableName);
  // The markers are checked before the sample table is opened, so when both are wrong the message
  // is about the markers.
  RequireRows(kMarkerTableName, tables.markers.size(), "markers", numLoci, "NUMLOCI");
  std::ifstream samples = OpenTable(kSampleTableName);
  tables.samples = ReadSampleRows(samples, kSampleTableName);
  RequireRows(kSampleTableName, tables.samples.size(), "samples", numInds, "NUMINDS");
  return tables;
}

}  // namespace veltro

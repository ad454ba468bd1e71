// One streaming pass over the data file for `veltro check`: the shape of its
// lines, and its fields read in the order the settings lay them out, without
// a message per value. Holds per locus only what the checks compare (names,
// distances, allele codes), so it runs in seconds on large files.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/arrays.h"
#include "base/settings.h"

namespace veltro::check {

// Lines in a row that hold the same number of entries.
struct LineRun {
  std::int64_t entries;
  std::int64_t lines;
};

// The first field of its kind that failed, for the message.
struct Example {
  std::int64_t individual = 0;  // from 1
  std::int64_t locus = 0;       // from 1; 0 when the field has none
  std::string text;
};

struct TokenTally {
  std::int64_t count = 0;
  Example first;
  void Add(std::int64_t individual, std::int64_t locus, const std::string& text) {
    if (count++ == 0) first = {individual, locus, text};
  }
};

struct DataScan {
  bool opened = false;
  bool byteOrderMark = false;
  std::int64_t carriageReturnLines = 0;  // lines whose last entry ends with a carriage return
  std::vector<LineRun> lines;            // entries per line, in file order, runs folded
  std::int64_t tokens = 0;               // entries in the whole file

  // Rows after the header rows (names, distances) whose first entry holds a
  // letter, and those whose first entry does not.
  std::int64_t rowsStartingWithText = 0;
  std::int64_t rowsStartingWithNumber = 0;

  // The fields as the settings place them; they mean something only when
  // the file holds exactly the entries the settings call for.
  std::vector<std::string> markerNames;  // the characters the reader keeps
  std::int64_t numericMarkerNames = 0;
  std::vector<double> distances;
  TokenTally wordDistances;  // distances that are not numbers
  std::int64_t cases = 0;
  std::int64_t controls = 0;
  TokenTally otherPhenotypes;   // phenotype codes other than 1 and 0
  std::int64_t neither = 0;     // of those, -9: neither group in a prepared folder
  TokenTally letterAlleles;     // allele codes written with letters
  TokenTally otherNonIntegers;  // other integer fields that are not integers
  TokenTally phaseOutOfRange;
  std::vector<std::vector<int>> alleleCodes;  // per locus, in order of first appearance, missing code left out
  // Per individual, from its first row: the label as the reader keeps it and
  // the phenotype code (a file without these columns leaves them empty).
  std::vector<IndividualInfo> individuals;
};

// Scans the data file at path as the settings describe it, a large file in
// up to threads parts at once. opened is false when the file cannot be read.
DataScan ScanDataFile(const Settings& settings, const std::string& path, int threads);

// The same in exactly parts parts (fewer when the file has fewer lines),
// each of whole lines; the result does not depend on parts.
DataScan ScanDataFileInParts(const Settings& settings, const std::string& path, int parts);

// Entries the settings call for in the whole data file.
std::int64_t ExpectedEntries(const Settings& settings);

}  // namespace veltro::check

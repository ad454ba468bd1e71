// The layout report: what the settings say the data file should hold, then
// how many entries each line of the file really holds, so that the user sees
// at once which lines are off.
//
// An entry is a run of characters other than blank, tab and line feed,
// counted on the line where it starts (a carriage return is an ordinary
// character). Lines are numbered from 1; empty lines after the last entry
// are left out.
#include <algorithm>
#include <new>
#include <stdexcept>
#include <utility>
#include <vector>

#include "input/diagnostics.h"

namespace veltro {
namespace {

// Consecutive lines holding the same number of entries. Kept as runs rather
// than one count per line, so a file of millions of lines needs little memory.
struct LineRun {
  std::int64_t entries;
  std::int64_t first;  // line numbers, from 1
  std::int64_t last;
};

int ColumnCount(const Settings& s) {
  return (s.LABEL != 0) + (s.POPDATA != 0) + (s.POPFLAG != 0) + (s.PHENOTYPE != 0);
}

void PrintExpectedLayout(const Settings& s) {
  const long long n = ColumnCount(s);
  const long long loci = s.NUMLOCI;
  std::printf("----------------------------------\n");
  std::printf("There were errors in the input file (listed above). According to \n");
  std::printf("\"mainparams\" the input file should contain ");
  if (s.MARKERNAMES != 0 && s.MAPDISTANCES != 0) {
    std::printf("two rows with %lld entries \n prior to ", loci);
  } else if (s.MARKERNAMES != 0 || s.MAPDISTANCES != 0) {
    std::printf("one row with %lld entries \n prior to ", loci);
  }
  if (s.ONEROWPERIND != 0) {
    std::printf(" %lld rows with %lld entries. ", static_cast<long long>(s.NUMINDS),
                n + s.EXTRACOLS + static_cast<long long>(s.LINES) * loci);
  } else {
    std::printf(" %lld rows with %lld entries ", static_cast<long long>(s.LINES) * s.NUMINDS,
                n + s.EXTRACOLS + loci);
  }
  if (s.PHASEINFO != 0) {
    std::printf("\nplus an additional row for each individual (after the first genotypes) \n"
                "containing %lld entries of phase information",
                loci);
  }
  std::printf(".\n\n");
  if (s.NONPOLYMORPHICMARKERS > 0) {
    std::printf("\nplus two additional lines with %d entries, the first containing names of non polymorphic markers "
                "\nwith the second containing the fixed alleles\n",
                s.NONPOLYMORPHICMARKERS);
  }
}

void AddLine(std::vector<LineRun>& runs, std::int64_t line, std::int64_t entries) {
  if (!runs.empty() && runs.back().entries == entries) {
    runs.back().last = line;
  } else {
    runs.push_back({entries, line, line});
  }
}

// Entries per line of the rest of stream, up to the last line with an entry.
std::vector<LineRun> CountEntries(std::FILE* stream) {
  std::vector<LineRun> runs;
  std::int64_t line = 1;
  std::int64_t entries = 0;
  bool afterSeparator = true;  // the file begins as if after a blank
  for (int c = std::fgetc(stream); c != EOF; c = std::fgetc(stream)) {
    if (c == '\n') {
      AddLine(runs, line++, entries);
      entries = 0;
      afterSeparator = true;
    } else if (c == ' ' || c == '\t') {
      afterSeparator = true;
    } else {
      if (afterSeparator) ++entries;
      afterSeparator = false;
    }
  }
  AddLine(runs, line, entries);
  if (runs.back().entries == 0) runs.pop_back();
  return runs;
}

// One table line: the count, then its line numbers folded into runs.
void PrintCountLine(std::vector<LineRun>::const_iterator begin, std::vector<LineRun>::const_iterator end) {
  std::printf("     %4lld:   ", static_cast<long long>(begin->entries));
  for (auto run = begin; run != end; ++run) {
    if (run != begin) std::printf(", ");
    const long long first = run->first;
    const long long last = run->last;
    if (last == first) {
      std::printf("%lld", first);
    } else if (last == first + 1) {
      std::printf("%lld, %lld", first, last);
    } else {
      std::printf("%lld--%lld", first, last);
    }
  }
  std::printf("\n");
}

void PrintFoundLayout(std::vector<LineRun> runs) {
  std::int64_t rows = 0;
  std::int64_t total = 0;
  for (const LineRun& run : runs) {
    const std::int64_t lines = run.last - run.first + 1;
    if (run.entries > 0) rows += lines;
    total += run.entries * lines;
  }
  // No entry at all: an average of 0 rather than a division by zero.
  const double average = rows > 0 ? static_cast<double>(total) / static_cast<double>(rows) : 0.0;
  std::printf("There are %lld rows of data in the input file, with an average of %1.2f\n",
              static_cast<long long>(rows), average);
  std::printf("entries per line.  The following shows the number of entries in each\n");
  std::printf("line of the input file:\n\n");
  std::printf("# Entries:   Line numbers\n");
  // Runs are in line order; a stable sort by count keeps that order within
  // each count, and adjacent runs of one count are never consecutive lines.
  std::stable_sort(runs.begin(), runs.end(),
                   [](const LineRun& a, const LineRun& b) { return a.entries < b.entries; });
  for (auto begin = runs.begin(); begin != runs.end();) {
    auto end = begin;
    while (end != runs.end() && end->entries == begin->entries) ++end;
    PrintCountLine(begin, end);
    begin = end;
  }
}

}  // namespace

void CountLineLens(const Settings& settings, DataInput& input) {
  PrintExpectedLayout(settings);
  OpenData(input.path, input);
  std::vector<LineRun> runs;
  bool counted = true;
  try {
    runs = CountEntries(input.INPUT);
  } catch (const std::bad_alloc&) {
    counted = false;
  } catch (const std::length_error&) {
    counted = false;
  }
  if (counted) {
    PrintFoundLayout(std::move(runs));
  } else {
    std::printf("Warning: error assigning memory in CountLineLens\n");
  }
  std::printf("----------------------------------\n");
}

}  // namespace veltro

// Where the tokens of a data file fall, from the settings alone: the header
// rows (marker names, map distances, NUMLOCI entries each, those switched
// on), then the individuals' rows: each row's leading columns (label, population, flag,
// phenotype, those switched on), the skipped extra columns, then the allele
// codes, LINES rows of one copy each or one row of all copies, and with
// PHASEINFO a phase row of NUMLOCI entries after them.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "base/arrays.h"
#include "base/settings.h"

namespace veltro {

// Which column a row's leading token is.
enum class RowColumn { kLabel, kPop, kPopflag, kPhenotype };

// Where the tokens of the individuals' rows fall, from the settings.
struct RowLayout {
  int headerRows = 0;              // names and distances rows before the individuals'
  std::int64_t headerTokens = 0;   // their tokens
  std::vector<RowColumn> columns;  // the row's leading columns, in file order
  std::int64_t extra = 0;          // skipped tokens after them
  std::int64_t leadingTokens = 0;  // the columns and the skipped tokens: those before the allele codes
  std::int64_t genotypesPerRow = 0;
  int rows = 0;  // rows per individual
  bool oneRow = false;
  int copiesPerRow = 0;  // allele copies of each locus on a row: LINES on the one row, else 1
  std::int64_t rowTokens = 0;
  std::int64_t phaseTokens = 0;  // of the phase row after the rows; 0 without one
  std::int64_t individualTokens = 0;
  std::int64_t total = 0;  // tokens of all individuals
};

inline RowLayout RowLayoutOf(const Settings& s) {
  RowLayout layout;
  layout.headerRows = (s.MARKERNAMES != 0 ? 1 : 0) + (s.MAPDISTANCES != 0 ? 1 : 0);
  layout.headerTokens = layout.headerRows * static_cast<std::int64_t>(s.NUMLOCI);
  if (s.LABEL != 0) layout.columns.push_back(RowColumn::kLabel);
  if (s.POPDATA != 0) layout.columns.push_back(RowColumn::kPop);
  if (s.POPFLAG != 0) layout.columns.push_back(RowColumn::kPopflag);
  if (s.PHENOTYPE != 0) layout.columns.push_back(RowColumn::kPhenotype);
  layout.extra = std::max(s.EXTRACOLS, 0);
  layout.leadingTokens = static_cast<std::int64_t>(layout.columns.size()) + layout.extra;
  layout.oneRow = s.ONEROWPERIND != 0;
  layout.rows = layout.oneRow ? 1 : s.LINES;
  layout.copiesPerRow = layout.oneRow ? s.LINES : 1;
  layout.genotypesPerRow = layout.oneRow ? CountOf({s.NUMLOCI, s.LINES}) : s.NUMLOCI;
  layout.rowTokens = layout.leadingTokens + layout.genotypesPerRow;
  layout.phaseTokens = s.PHASEINFO != 0 ? std::max(s.NUMLOCI, 0) : 0;
  layout.individualTokens = SumOfBytes(CountOf({layout.rows, layout.rowTokens}), layout.phaseTokens);
  layout.total = CountOf({s.NUMINDS, layout.individualTokens});
  return layout;
}

// The place of a token among the individuals' rows, advanced token by token.
struct RowPlace {
  std::int64_t individual = 0;
  int row = 0;             // layout.rows for the phase row
  std::int64_t field = 0;  // within the row
  std::int64_t width = 0;  // tokens of the row, kept so that a step within it reads nothing else

  // The place of token (from 0) of the individuals' part of the file;
  // requires layout.individualTokens above 0.
  static RowPlace Of(const RowLayout& layout, std::int64_t token) {
    RowPlace place;
    place.individual = token / layout.individualTokens;
    const std::int64_t within = token % layout.individualTokens;
    const std::int64_t rowsTokens = layout.individualTokens - layout.phaseTokens;
    place.row = within < rowsTokens ? static_cast<int>(within / layout.rowTokens) : layout.rows;
    place.field = within < rowsTokens ? within % layout.rowTokens : within - rowsTokens;
    place.width = place.WidthIn(layout);
    return place;
  }

  // Moves to the next token; returns true when it starts a row (the phase
  // row included). Requires a place from Of.
  bool Advance(const RowLayout& layout) {
    if (++field < width) return false;
    field = 0;
    if (row == layout.rows || (++row == layout.rows && layout.phaseTokens == 0)) {
      row = 0;
      ++individual;
    }
    width = WidthIn(layout);
    return true;
  }

 private:
  std::int64_t WidthIn(const RowLayout& layout) const { return row < layout.rows ? layout.rowTokens : layout.phaseTokens; }
};

}  // namespace veltro

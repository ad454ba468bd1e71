// The field at each entry of a data file, as its settings lay it out. Used
// by the data-file scan of `veltro check` (data_scan.cpp) only.
#pragma once

#include <cstdint>
#include <vector>

#include "base/settings.h"
#include "input/row_layout.h"

namespace veltro::check {

enum class Field { kName, kDistance, kLabel, kPop, kPopflag, kPhenotype, kExtra, kGenotype, kPhase, kOther };

// Walks the fields in the order the settings lay out the file: names,
// distances, then per individual its rows (columns, extra columns, allele
// codes) and its phase row, then anything after them.
class FieldCursor {
 public:
  // Placed at entry number entry (from 0) of the file.
  FieldCursor(const Settings& s, std::int64_t entry) : FieldCursor(s, RowLayoutOf(s), entry) {}

  Field field() const { return field_; }
  std::int64_t individual() const { return individual_; }  // from 0
  std::int64_t locus() const { return locus_; }            // from 0
  bool firstRow() const { return row_ == 0; }

  void Advance() {
    ++index_;
    if (part_ == kRows && index_ > prefix_) {
      if (++copy_ == copiesPerRow_) {
        copy_ = 0;
        ++locus_;
      }
      // Within a row of allele codes, the common case: nothing else moves.
      if (index_ < rowEnd_) return;
    }
    Settle();
  }

 private:
  enum Part { kNames, kDistances, kRows, kPhaseRow, kAfter };

  // The rows of the individuals as the reader lays them out (input/row_layout.h).
  FieldCursor(const Settings& s, const RowLayout& layout, std::int64_t entry)
      : s_(s),
        layout_(layout),
        rows_(layout.rows),
        copiesPerRow_(layout.oneRow ? s.LINES : 1),
        columns_(ColumnsOf(layout)),
        prefix_(static_cast<std::int64_t>(columns_.size()) + layout.extra),
        rowEnd_(layout.rowTokens) {
    part_ = s.MARKERNAMES != 0 ? kNames : s.MAPDISTANCES != 0 ? kDistances : kRows;
    Seek(entry);
    Settle();
  }

  // The leading columns, in the order the reader takes them.
  static std::vector<Field> ColumnsOf(const RowLayout& layout) {
    std::vector<Field> columns;
    // The field of each RowColumn, in that enum's order.
    constexpr Field kFieldOf[] = {Field::kLabel, Field::kPop, Field::kPopflag, Field::kPhenotype};
    for (const RowColumn column : layout.columns) columns.push_back(kFieldOf[static_cast<int>(column)]);
    return columns;
  }

  // Places the cursor at entry: in the header rows, or where the row layout
  // puts it among the individuals' rows (phase rows included).
  void Seek(std::int64_t entry) {
    const std::int64_t loci = s_.NUMLOCI;
    const std::int64_t header = ((s_.MARKERNAMES != 0) + (s_.MAPDISTANCES != 0)) * loci;
    if (entry < header) {
      index_ = entry % loci;
      if (entry >= loci) part_ = kDistances;
      return;
    }
    part_ = kRows;
    const RowPlace place = layout_.individualTokens > 0 ? RowPlace::Of(layout_, entry - header) : RowPlace{s_.NUMINDS};
    individual_ = place.individual;
    if (individual_ >= s_.NUMINDS) {
      part_ = kAfter;
      individual_ = s_.NUMINDS;
      return;
    }
    row_ = place.row;
    index_ = place.field;
    if (row_ == rows_) {
      part_ = kPhaseRow;
      return;
    }
    if (index_ > prefix_) {
      locus_ = (index_ - prefix_) / copiesPerRow_;
      copy_ = static_cast<int>((index_ - prefix_) % copiesPerRow_);
    }
  }

  // Moves past the ends of parts and rows, then names the field at index_.
  void Settle() {
    for (;;) {
      if (part_ == kNames && index_ == s_.NUMLOCI) {
        NextPart(s_.MAPDISTANCES != 0 ? kDistances : kRows);
      } else if (part_ == kDistances && index_ == s_.NUMLOCI) {
        NextPart(kRows);
      } else if (part_ == kRows && index_ == rowEnd_) {
        if (++row_ < rows_) {
          NextPart(kRows);
        } else {
          NextPart(s_.PHASEINFO != 0 ? kPhaseRow : kRows);
          if (part_ == kRows) NextIndividual();
        }
      } else if (part_ == kPhaseRow && index_ == s_.NUMLOCI) {
        NextPart(kRows);
        NextIndividual();
      } else if (part_ == kRows && individual_ == s_.NUMINDS) {
        NextPart(kAfter);
      } else {
        break;
      }
    }
    field_ = FieldAt();
  }

  void NextPart(Part part) {
    part_ = part;
    index_ = 0;
    locus_ = 0;
    copy_ = 0;
  }

  void NextIndividual() {
    ++individual_;
    row_ = 0;
  }

  Field FieldAt() {
    switch (part_) {
      case kNames:
        locus_ = index_;
        return Field::kName;
      case kDistances:
        locus_ = index_;
        return Field::kDistance;
      case kPhaseRow:
        locus_ = index_;
        return Field::kPhase;
      case kRows:
        if (index_ < static_cast<std::int64_t>(columns_.size())) return columns_[static_cast<std::size_t>(index_)];
        return index_ < prefix_ ? Field::kExtra : Field::kGenotype;
      case kAfter:
        break;
    }
    return Field::kOther;
  }

  const Settings& s_;
  const RowLayout layout_;
  const int rows_;
  const int copiesPerRow_;
  const std::vector<Field> columns_;
  const std::int64_t prefix_;  // columns and extra columns before the allele codes
  const std::int64_t rowEnd_;  // entries of a row
  Part part_ = kNames;
  std::int64_t index_ = 0;  // entry within the part or row
  std::int64_t individual_ = 0;
  int row_ = 0;
  std::int64_t locus_ = 0;
  int copy_ = 0;
  Field field_ = Field::kOther;
};

}  // namespace veltro::check

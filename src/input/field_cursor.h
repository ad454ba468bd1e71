// The field at each entry of a data file, as its settings lay it out: the
// header rows, the individuals' rows as the row layout places them, and
// what comes after them. Check's scan walks a file with it.
#pragma once

#include <cstdint>
#include <vector>

#include "base/settings.h"
#include "input/row_layout.h"

namespace veltro {

enum class Field { kName, kDistance, kLabel, kPop, kPopflag, kPhenotype, kExtra, kGenotype, kPhase, kOther };

// Walks the fields in the order the settings lay out the file: the header
// rows, then per individual its rows and its phase row as the row layout
// places them (input/row_layout.h), then anything after them. Requires
// settings the run accepts (NUMINDS, NUMLOCI and LINES above 0).
class FieldCursor {
 public:
  // Placed at entry number entry (from 0) of the file.
  FieldCursor(const Settings& s, std::int64_t entry)
      : layout_(RowLayoutOf(s)),
        loci_(s.NUMLOCI),
        individuals_(s.NUMINDS),
        namesFirst_(s.MARKERNAMES != 0),
        columns_(ColumnsOf(layout_)) {
    Seek(entry);
  }

  Field field() const { return field_; }
  std::int64_t individual() const { return place_.individual; }  // from 0
  std::int64_t locus() const { return locus_; }                  // from 0
  bool firstRow() const { return place_.row == 0; }
  const RowLayout& layout() const { return layout_; }

  void Advance() {
    if (field_ == Field::kGenotype && place_.field + 1 < place_.width) {  // the common case: a row's next code
      ++place_.field;
      if (++copy_ == layout_.copiesPerRow) {
        copy_ = 0;
        ++locus_;
      }
    } else if (part_ != kRows) {
      AdvanceOutsideRows();
    } else if (place_.Advance(layout_)) {
      StartRow();
    } else if (field_ == Field::kPhase) {
      ++locus_;
    } else {
      field_ = RowField();
    }
  }

 private:
  enum Part { kHeader, kRows, kAfter };

  // The leading columns, in the order the reader takes them.
  static std::vector<Field> ColumnsOf(const RowLayout& layout) {
    std::vector<Field> columns;
    // The field of each RowColumn, in that enum's order.
    constexpr Field kFieldOf[] = {Field::kLabel, Field::kPop, Field::kPopflag, Field::kPhenotype};
    for (const RowColumn column : layout.columns) columns.push_back(kFieldOf[static_cast<int>(column)]);
    return columns;
  }

  // Places the cursor at entry: in the header rows, or where the row layout
  // puts it among the individuals' rows.
  void Seek(std::int64_t entry) {
    if (entry < layout_.headerTokens) {
      headerRow_ = static_cast<int>(entry / loci_);
      locus_ = entry % loci_;
      field_ = HeaderField();
      return;
    }
    EnterRows(PlaceAt(entry - layout_.headerTokens));
  }

  // The place of token (from 0) among the individuals' rows; past them when
  // they hold no tokens.
  RowPlace PlaceAt(std::int64_t token) const {
    return layout_.individualTokens > 0 ? RowPlace::Of(layout_, token) : RowPlace{individuals_};
  }

  void EnterRows(const RowPlace& place) {
    place_ = place;
    if (place_.individual >= individuals_) {
      part_ = kAfter;
      place_.individual = individuals_;
      field_ = Field::kOther;
      return;
    }
    part_ = kRows;
    if (place_.row == layout_.rows) {
      locus_ = place_.field;
    } else if (place_.field > layout_.leadingTokens) {
      locus_ = (place_.field - layout_.leadingTokens) / layout_.copiesPerRow;
      copy_ = static_cast<int>((place_.field - layout_.leadingTokens) % layout_.copiesPerRow);
    }
    field_ = RowField();
  }

  void AdvanceOutsideRows() {
    if (part_ == kAfter || ++locus_ < loci_) return;
    locus_ = 0;
    if (++headerRow_ < layout_.headerRows) {
      field_ = HeaderField();
    } else {
      EnterRows(PlaceAt(0));
    }
  }

  void StartRow() {
    locus_ = 0;
    copy_ = 0;
    EnterRows(place_);
  }

  Field HeaderField() const { return headerRow_ == 0 && namesFirst_ ? Field::kName : Field::kDistance; }

  Field RowField() const {
    if (place_.row == layout_.rows) return Field::kPhase;
    if (place_.field < static_cast<std::int64_t>(columns_.size())) return columns_[static_cast<std::size_t>(place_.field)];
    return place_.field < layout_.leadingTokens ? Field::kExtra : Field::kGenotype;
  }

  const RowLayout layout_;
  const std::int64_t loci_;
  const std::int64_t individuals_;
  const bool namesFirst_;  // the first header row holds the names
  const std::vector<Field> columns_;
  Part part_ = kHeader;
  int headerRow_ = 0;
  RowPlace place_;
  std::int64_t locus_ = 0;
  int copy_ = 0;
  Field field_ = Field::kOther;
};

}  // namespace veltro

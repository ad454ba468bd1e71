// The observed genotypes of a run, one entry per allele copy at GenotypeIndex:
// the allele index of the copy's file code at its locus (codes numbered per
// locus in order of first occurrence), or missing.
//
// Entries are unsigned integers of one width for the whole table, the
// largest value of that width standing for missing: one byte while every
// index is below 255, two bytes while below 65535, four bytes beyond. The
// table is filled once, while the data file is read, and only read afterwards:
// consumers expand one individual's copies at a time into an int buffer of
// their own (ExpandCopies), where missing becomes the run's MISSING code.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/settings.h"

namespace veltro {

class GenotypeTable {
 public:
  // Sizes the table for count copies, every one missing, at one byte a copy.
  // Returns false, the table left empty, when the memory cannot be had.
  bool TryAssignMissing(std::int64_t count);

  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  int BytesPerCopy() const { return width_; }

  // Empties the table and returns its memory.
  void Release();

  // Stores allele index (0 or more) at copy `at` (below size()). An index the
  // present width cannot hold widens the whole table first; a widening that
  // cannot get its memory ends the run through OutOfMemory.
  // Inline for the one-byte table, which readers fill a copy at a time.
  void SetAllele(std::size_t at, int index) {
    if (width_ == 1 && index < kNarrowMissing) {
      narrow_[at] = static_cast<std::uint8_t>(index);
    } else {
      SetWideAllele(at, index);
    }
  }
  void SetMissing(std::size_t at) {
    if (width_ == 1) {
      narrow_[at] = kNarrowMissing;
    } else {
      SetWideMissing(at);
    }
  }

  bool IsMissing(std::size_t at) const;
  // The allele index at copy `at`; requires !IsMissing(at).
  int AlleleAt(std::size_t at) const;

  // Writes the count entries from copy `first` on to out[0 .. count-1]: the
  // allele index, or `missing` where the copy is missing.
  void Expand(std::size_t first, std::size_t count, int missing, int* out) const;

  // The copies from `first` on, of count, that are not missing.
  std::int64_t CountPresent(std::size_t first, std::size_t count) const;

  // The missing entry of a one-byte table.
  static constexpr std::uint8_t kNarrowMissing = 255;
  // The entries of a one-byte table, for a reader that fills parts of it on
  // several threads (and never widens it); null once the table is wider.
  std::uint8_t* NarrowEntries() { return width_ == 1 ? narrow_.data() : nullptr; }

 private:
  void SetWideAllele(std::size_t at, int index);
  void SetWideMissing(std::size_t at);
  void Widen(int width);

  std::size_t size_ = 0;
  int width_ = 1;  // bytes per copy; only the vector of that width is in use
  std::vector<std::uint8_t> narrow_;
  std::vector<std::uint16_t> middle_;
  std::vector<std::uint32_t> wide_;
};

// Expands individual n's LINES * NUMLOCI copies (copy by copy, loci in map
// order) into buffer, with settings.MISSING for a missing copy; returns
// buffer.data(). Sizes buffer only when it is smaller than that.
int* ExpandCopies(const Settings& settings, const GenotypeTable& table, int n, std::vector<int>& buffer);

// The copies of individual n that are not missing.
std::int64_t PresentCopies(const Settings& settings, const GenotypeTable& table, int n);

}  // namespace veltro

// The observed genotypes of a run, one entry per allele copy at GenotypeIndex:
// the allele index of the copy's file code at its locus (codes numbered per
// locus in order of first occurrence), or missing.
//
// Entries are unsigned integers of one width for the whole table, the
// largest value of that width standing for missing: two bits (four copies a
// byte, copy i in bits 2*(i%4) and up of byte i/4) while every index is below
// 3, which holds every biallelic run; one byte while below 255, two bytes
// while below 65535, four bytes beyond. A table starts packed and widens the
// first time an index does not fit, so the width follows the data. The
// table is filled once, while the data file is read, and only read afterwards:
// consumers expand one individual's copies at a time into an int buffer of
// their own (ExpandCopies), where missing becomes the run's MISSING code.
//
// A shard's table holds only its own loci (KeepLoci): each row of one
// individual's copy keeps those loci in map order, and the copies of every
// other locus read as missing. Without that every locus is held, at
// GenotypeIndex.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/arrays.h"
#include "base/settings.h"

namespace veltro {

class GenotypeTable {
 public:
  // From the next TryAssignMissing on, holds only the loci of spans (in map
  // order, not overlapping) of a map of `loci` loci; no spans: every locus.
  void KeepLoci(int loci, const std::vector<LocusSpan>& spans);
  // The spans KeepLoci was given; empty when every locus is held.
  const std::vector<LocusSpan>& HeldSpans() const { return spans_; }

  // Of count copies of the map (rows of every locus), those the table holds.
  std::int64_t HeldCopies(std::int64_t count) const;

  // The bytes count copies of the map take at the present width, of the loci
  // held only (HeldCopies).
  std::int64_t HeldBytes(std::int64_t count) const;

  // Sizes the table for count copies of the map (rows of every locus), every
  // one missing, packed: of the loci held only (HeldCopies). Returns false,
  // the table left empty, when the memory cannot be had.
  bool TryAssignMissing(std::int64_t count);

  // Where copy `row` (individual n's copy `line` is row n * LINES + line) of
  // locus l is, for the entry functions below: Entry(s, row, LocusOffset(l)),
  // GenotypeIndex when every locus is held. A locus is held when its
  // LocusOffset is not negative.
  std::ptrdiff_t LocusOffset(int l) const { return offsets_.empty() ? l : offsets_[static_cast<std::size_t>(l)]; }
  std::int64_t RowLength(const Settings& s) const { return offsets_.empty() ? s.NUMLOCI : rowLength_; }
  std::size_t Entry(const Settings& s, std::int64_t row, std::ptrdiff_t offset) const {
    return static_cast<std::size_t>(row * RowLength(s) + offset);
  }

  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  int BitsPerCopy() const { return bits_; }

  // Empties the table and returns its memory.
  void Release();

  // Stores allele index (0 or more) at copy `at` (below size()). An index the
  // present width cannot hold widens the whole table first; a widening that
  // cannot get its memory ends the run through OutOfMemory.
  // Inline for the narrow tables, which readers fill a copy at a time.
  void SetAllele(std::size_t at, int index) {
    if (bits_ == 2 && index < kPackedMissing) {
      SetPacked(at, static_cast<std::uint8_t>(index));
    } else if (bits_ == 8 && index < kNarrowMissing) {
      narrow_[at] = static_cast<std::uint8_t>(index);
    } else {
      SetWideAllele(at, index);
    }
  }
  void SetMissing(std::size_t at) {
    if (bits_ == 2) {
      SetPacked(at, kPackedMissing);
    } else if (bits_ == 8) {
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

  // The missing entries of a packed and of a one-byte table.
  static constexpr std::uint8_t kPackedMissing = 3;
  static constexpr std::uint8_t kNarrowMissing = 255;

  // For a reader that fills parts of a packed or one-byte table on several
  // threads: the indices below this fit at the present width (0 once the
  // table is wider than a byte, which such a reader leaves alone).
  int NarrowIndices() const { return bits_ == 2 ? kPackedMissing : bits_ == 8 ? kNarrowMissing : 0; }
  // Stores index (below NarrowIndices()) at copy `at`, still missing, while
  // other threads store other copies, of the same byte too; requires that no
  // thread widens the table meanwhile.
  void StoreBesideOthers(std::size_t at, int index) {
    if (bits_ == 2) {
      // Clearing the bits index lacks turns a missing entry (both bits set)
      // into index without touching the byte's other copies.
      const auto clear = static_cast<std::uint8_t>(~((~index & 3) << PackedShift(at)));
      __atomic_fetch_and(&packed_[at >> 2], clear, __ATOMIC_RELAXED);
    } else {
      narrow_[at] = static_cast<std::uint8_t>(index);
    }
  }
  // Widens the table, from one thread, so that index fits; an index that fits
  // already changes nothing. Ends the run through OutOfMemory as SetAllele.
  void WidenFor(int index);

 private:
  static int PackedShift(std::size_t at) { return static_cast<int>(at & 3) * 2; }
  void SetPacked(std::size_t at, std::uint8_t entry) {
    std::uint8_t& byte = packed_[at >> 2];
    const int shift = PackedShift(at);
    byte = static_cast<std::uint8_t>((byte & ~(3 << shift)) | entry << shift);
  }
  void SetWideAllele(std::size_t at, int index);
  void SetWideMissing(std::size_t at);
  void Widen(int bits);

  std::size_t size_ = 0;
  std::int64_t rowLength_ = 0;         // entries a row: the loci held
  std::vector<LocusSpan> spans_;       // the loci held; empty: all
  std::vector<std::ptrdiff_t> offsets_;  // per locus of the map, its place in a row or -1; empty: all held
  int bits_ = 2;  // bits per copy: 2, 8, 16 or 32; only the vector of that width is in use
  std::vector<std::uint8_t> packed_;  // four copies a byte
  std::vector<std::uint8_t> narrow_;
  std::vector<std::uint16_t> middle_;
  std::vector<std::uint32_t> wide_;
};

// Expands individual n's LINES * NUMLOCI copies (copy by copy, loci in map
// order) into buffer, with settings.MISSING for a missing copy and for a
// locus the table does not hold; returns buffer.data(). Sizes buffer only
// when it is smaller than that.
int* ExpandCopies(const Settings& settings, const GenotypeTable& table, int n, std::vector<int>& buffer);

// The copies of individual n that are not missing, at the loci held.
std::int64_t PresentCopies(const Settings& settings, const GenotypeTable& table, int n);

}  // namespace veltro

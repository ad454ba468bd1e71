/*
 * Stores allele indices in one of four vectors, by entry width, and reads them back as ints or
 * counts those present. bits_ tells every reader and writer which vector is live; an index too
 * large for it moves all entries to a wider vector before it is stored. KeepLoci has to come
 * before TryAssignMissing, which sizes the table from the loci held. ExpandCopies and
 * PresentCopies turn an individual's number into entry ranges and pass them to Expand and
 * CountPresent.
 */
#include "base/genotype_table.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>
#include <stdexcept>

#include "base/arrays.h"
#include "base/kill.h"

namespace veltro {
namespace {

template <class T>
constexpr T kMissingEntry = std::numeric_limits<T>::max();

template <class T>
void ExpandEntries(const std::vector<T>& entries, std::size_t first, std::size_t count, int missing, int* out) {
  const T* in = entries.data() + first;
  for (std::size_t i = 0; i < count; ++i) out[i] = in[i] == kMissingEntry<T> ? missing : static_cast<int>(in[i]);
}

template <class T>
std::int64_t CountPresentEntries(const std::vector<T>& entries, std::size_t first, std::size_t count) {
  const T* in = entries.data() + first;
  std::int64_t present = 0;
  for (std::size_t i = 0; i < count; ++i) present += in[i] != kMissingEntry<T> ? 1 : 0;
  return present;
}

// The two-bit entry of copy i of a packed table.
unsigned PackedEntry(const std::vector<std::uint8_t>& packed, std::size_t i) {
  // Entry 6, for example, is bits 4 and 5 of byte 1.
  return static_cast<unsigned>(packed[i >> 2] >> (i & 3) * 2) & 3;
}

// A byte's copies that are not missing: a missing entry has both bits set.
int PresentInByte(unsigned byte) { return 4 - __builtin_popcount(byte & byte >> 1 & 0x55); }

// The four values of every packed byte, for one missing value: a table per
// thread, rebuilt when a caller asks for another missing value.
struct ByteValues {
  // Needed beside `missing`: a table not yet filled has missing 0, which is also a value callers
  // ask for (AlleleAt does).
  bool built = false;
  int missing = 0;
  std::int32_t values[256][4];
};

// The returned table is rewritten by the thread's next call with another missing value, so the
// reference must not be kept across calls.
const ByteValues& ByteValuesFor(int missing) {
  thread_local ByteValues table;
  if (!table.built || table.missing != missing) {
    const int value[4] = {0, 1, 2, missing};
    for (unsigned byte = 0; byte < 256; ++byte) {
      // Byte 0xE4 holds the entries 0, 1, 2, 3 from its low bits up and so gives 0, 1, 2, missing.
      for (unsigned k = 0; k < 4; ++k) table.values[byte][k] = value[byte >> 2 * k & 3];
    }
    table.built = true;
    table.missing = missing;
  }
  return table;
}

void ExpandPacked(const std::vector<std::uint8_t>& packed, std::size_t first, std::size_t count, int missing,
                  int* out) {
  const ByteValues& table = ByteValuesFor(missing);
  const std::size_t end = first + count;
  // Single copies up to a byte boundary, then whole bytes, then the rest: first 3 and count 6 take
  // copy 3 alone, copies 4 to 7 from byte 1, and copy 8 alone.
  std::size_t i = first;
  // values[e][0] is the value of entry e alone, for the copies outside whole bytes
  for (; i < end && (i & 3) != 0; ++i) *out++ = table.values[PackedEntry(packed, i)][0];
  for (; i + 4 <= end; i += 4, out += 4) std::memcpy(out, table.values[packed[i >> 2]], sizeof table.values[0]);
  for (; i < end; ++i) *out++ = table.values[PackedEntry(packed, i)][0];
}

std::int64_t CountPresentPacked(const std::vector<std::uint8_t>& packed, std::size_t first, std::size_t count) {
  const std::size_t end = first + count;
  std::int64_t present = 0;
  std::size_t i = first;
  for (; i < end && (i & 3) != 0; ++i) present += PackedEntry(packed, i) != 3 ? 1 : 0;
  for (; i + 32 <= end; i += 32) {  // 32 copies at a time: a missing entry has both bits set
    std::uint64_t word = 0;
    // memcpy because the position need not be aligned for a 64-bit read. Byte order does not
    // matter, since both bits of an entry lie in the same byte.
    std::memcpy(&word, &packed[i >> 2], sizeof word);
    // The shift lays each entry's high bit over its low bit and the mask keeps one bit a pair, so
    // the popcount is the number of missing entries among the 32.
    present += 32 - __builtin_popcountll(word & word >> 1 & 0x5555555555555555u);
  }
  for (; i + 4 <= end; i += 4) present += PresentInByte(packed[i >> 2]);
  for (; i < end; ++i) present += PackedEntry(packed, i) != 3 ? 1 : 0;
  return present;
}

template <class To, class From>
void CopyWidened(const std::vector<From>& from, std::vector<To>& to) {
  // A plain cast would turn the missing 255 of a one-byte table into the valid index 255 of a
  // wider one, so missing is mapped to the new width's own marker.
  for (std::size_t i = 0; i < from.size(); ++i) {
    to[i] = from[i] == kMissingEntry<From> ? kMissingEntry<To> : static_cast<To>(from[i]);
  }
}

template <class T>
void FreeEntries(std::vector<T>& entries) {
  entries.clear();
  entries.shrink_to_fit();
}

// Moves the entries of `from` into `to`, a wider vector, freeing `from`.
template <class To, class From>
void MoveWidened(std::vector<From>& from, std::vector<To>& to) {
  to.resize(from.size());
  CopyWidened(from, to);
  FreeEntries(from);
}

// Moves the size entries of a packed table into `to`, freeing `packed`.
template <class To>
void MoveUnpacked(std::vector<std::uint8_t>& packed, std::size_t size, std::vector<To>& to) {
  to.resize(size);
  for (std::size_t i = 0; i < size; ++i) {
    const unsigned entry = PackedEntry(packed, i);
    to[i] = entry == 3 ? kMissingEntry<To> : static_cast<To>(entry);
  }
  FreeEntries(packed);
}

// The narrowest width, in bits, whose entries hold index beside the missing
// entry.
int BitsFor(int index) {
  // The comparisons are strict because an index equal to a width's marker would read as missing: 2
  // fits two bits, 3 needs a byte, 255 needs two bytes.
  if (index < GenotypeTable::kPackedMissing) return 2;
  if (index < static_cast<int>(kMissingEntry<std::uint8_t>)) return 8;
  if (index < static_cast<int>(kMissingEntry<std::uint16_t>)) return 16;
  return 32;
}

}  // namespace

void GenotypeTable::KeepLoci(int loci, const std::vector<LocusSpan>& spans) {
  spans_ = spans;
  offsets_.clear();
  rowLength_ = loci;
  // offsets_ stays empty here, which LocusOffset and RowLength take to mean that every locus is
  // held.
  if (spans.empty()) return;
  // With 8 loci and spans of 2 loci at 2 and 1 locus at 6, offsets_ becomes -1 -1 0 1 -1 -1 2 -1
  // and rowLength_ 3.
  offsets_.assign(static_cast<std::size_t>(std::max(loci, 0)), -1);
  rowLength_ = 0;
  for (const LocusSpan& span : spans) {
    for (int l = span.first; l < span.first + span.loci; ++l) offsets_[static_cast<std::size_t>(l)] = rowLength_++;
  }
}

std::int64_t GenotypeTable::HeldCopies(std::int64_t count) const {
  const std::int64_t loci = static_cast<std::int64_t>(offsets_.size());
  // count / loci is the number of rows, so count should be whole rows: 32 copies of 8 loci with 3
  // held are 4 rows, 12 copies.
  return spans_.empty() || loci == 0 ? count : count / loci * rowLength_;
}

std::int64_t GenotypeTable::HeldBytes(std::int64_t count) const {
  const std::int64_t copies = HeldCopies(count);
  return bits_ == 2 ? copies / 4 + (copies % 4 != 0 ? 1 : 0) : CountOf({copies, bits_ / 8});
}

bool GenotypeTable::TryAssignMissing(std::int64_t count) {
  // Also sets the width back to two bits, which the packed allocation below relies on, and returns
  // the old memory before new memory is asked for.
  Release();
  const std::int64_t copies = HeldCopies(count);
  // A byte with all bits set is four missing entries, so one fill value marks every copy missing.
  if (!TryAllocate(packed_, (copies + 3) / 4, kMissingEntry<std::uint8_t>)) return false;
  size_ = static_cast<std::size_t>(copies);
  return true;
}

void GenotypeTable::Release() {
  FreeEntries(packed_);
  FreeEntries(narrow_);
  FreeEntries(middle_);
  FreeEntries(wide_);
  size_ = 0;
  bits_ = 2;
}

// Requires bits above bits_, as WidenFor ensures; the later branches infer the old width from
// that. Old and new vectors exist together until the entries are copied, so memory for both is
// needed.
void GenotypeTable::Widen(int bits) {
  try {
    if (bits_ == 2 && bits == 8) {
      MoveUnpacked(packed_, size_, narrow_);
    } else if (bits_ == 2 && bits == 16) {
      MoveUnpacked(packed_, size_, middle_);
    } else if (bits_ == 2) {
      MoveUnpacked(packed_, size_, wide_);
    } else if (bits == 16) {
      MoveWidened(narrow_, middle_);
    } else if (bits_ == 8) {
      MoveWidened(narrow_, wide_);
    } else {
      MoveWidened(middle_, wide_);
    }
  } catch (const std::bad_alloc&) {
    OutOfMemory();
  } catch (const std::length_error&) {
    OutOfMemory();
  }
  bits_ = bits;
}

void GenotypeTable::WidenFor(int index) {
  const int bits = BitsFor(index);
  if (bits > bits_) Widen(bits);
}

void GenotypeTable::SetWideAllele(std::size_t at, int index) {
  // May change bits_, so the width is tested only after it.
  WidenFor(index);
  if (bits_ == 2) {
    SetPacked(at, static_cast<std::uint8_t>(index));
  } else if (bits_ == 8) {
    narrow_[at] = static_cast<std::uint8_t>(index);
  } else if (bits_ == 16) {
    middle_[at] = static_cast<std::uint16_t>(index);
  } else {
    wide_[at] = static_cast<std::uint32_t>(index);
  }
}

// Reached from SetMissing for two- and four-byte tables only; no widening is needed, as each width
// has its own marker.
void GenotypeTable::SetWideMissing(std::size_t at) {
  if (bits_ == 16) {
    middle_[at] = kMissingEntry<std::uint16_t>;
  } else {
    wide_[at] = kMissingEntry<std::uint32_t>;
  }
}

bool GenotypeTable::IsMissing(std::size_t at) const { return CountPresent(at, 1) == 0; }

int GenotypeTable::AlleleAt(std::size_t at) const {
  int index = 0;
  // A missing copy would come back as 0, the same as allele index 0, hence the requirement that
  // the copy is present.
  Expand(at, 1, 0, &index);
  return index;
}

void GenotypeTable::Expand(std::size_t first, std::size_t count, int missing, int* out) const {
  if (bits_ == 2) {
    ExpandPacked(packed_, first, count, missing, out);
  } else if (bits_ == 8) {
    ExpandEntries(narrow_, first, count, missing, out);
  } else if (bits_ == 16) {
    ExpandEntries(middle_, first, count, missing, out);
  } else {
    ExpandEntries(wide_, first, count, missing, out);
  }
}

std::int64_t GenotypeTable::CountPresent(std::size_t first, std::size_t count) const {
  if (bits_ == 2) return CountPresentPacked(packed_, first, count);
  if (bits_ == 8) return CountPresentEntries(narrow_, first, count);
  if (bits_ == 16) return CountPresentEntries(middle_, first, count);
  return CountPresentEntries(wide_, first, count);
}

int* ExpandCopies(const Settings& settings, const GenotypeTable& table, int n, std::vector<int>& buffer) {
  const std::size_t copies = static_cast<std::size_t>(CountOf({settings.LINES, settings.NUMLOCI}));
  if (buffer.size() < copies) buffer.resize(copies);
  if (table.HeldSpans().empty()) {
    table.Expand(GenotypeIndex(settings, n, 0, 0), copies, settings.MISSING, buffer.data());
    return buffer.data();
  }
  // The loop below writes held loci only, and a reused buffer still has the previous individual's
  // values at the others.
  std::fill(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(copies), settings.MISSING);
  for (int line = 0; line < settings.LINES; ++line) {
    const std::int64_t row = std::int64_t{n} * settings.LINES + line;
    int* const out = buffer.data() + static_cast<std::ptrdiff_t>(std::int64_t{line} * settings.NUMLOCI);
    for (const LocusSpan& span : table.HeldSpans()) {
      // KeepLoci numbers a span's loci consecutively, so one call covers the span, read from its
      // place in the shortened row and written at its map position.
      table.Expand(table.Entry(settings, row, table.LocusOffset(span.first)), static_cast<std::size_t>(span.loci),
                   settings.MISSING, out + span.first);
    }
  }
  return buffer.data();
}

std::int64_t PresentCopies(const Settings& settings, const GenotypeTable& table, int n) {
  const std::size_t first = table.Entry(settings, std::int64_t{n} * settings.LINES, 0);
  return table.CountPresent(first, static_cast<std::size_t>(CountOf({settings.LINES, table.RowLength(settings)})));
}

}  // namespace veltro

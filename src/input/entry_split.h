// Bytes of a data file held in memory, split into entries as every reader
// of the file splits them (separators and widths: data_format.h). The block
// reader (block_reader.h) and check's scan split their buffers with these;
// the token reader (ReadField, reader.h) splits the stream by the same
// IsSeparator.
// An entry may run on past the end of the bytes at hand: a caller that
// reads a file in pieces cuts them at a separator (AfterLastSeparator) or
// carries the entry over to the next piece.
#pragma once

#include <cstddef>
#include <cstdint>

#include "input/data_format.h"

namespace veltro {

// The first byte of [at, end) that is no separator, or end.
inline const char* SkipSeparators(const char* at, const char* end) {
  while (at < end && IsSeparator(*at)) ++at;
  return at;
}

// The first byte of [at, end) that is neither a blank nor a tab, or end:
// it stops at a line feed, for readers that count lines.
inline const char* SkipBlanks(const char* at, const char* end) {
  while (at < end && IsBlank(*at)) ++at;
  return at;
}

// The first separator of [at, end), or end: where the entry that begins at
// `at` stops within the bytes.
inline const char* EntryEnd(const char* at, const char* end) {
  while (at < end && !IsSeparator(*at)) ++at;
  return at;
}

// The byte after the last separator of [begin, end), or begin when there is
// none: bytes cut there end between two entries.
inline const char* AfterLastSeparator(const char* begin, const char* end) {
  while (end > begin && !IsSeparator(end[-1])) --end;
  return end;
}

// The entries that begin in [begin, end). afterSeparator says whether the
// byte before begin separates (true at the start of a file) and is left
// saying whether the last byte does, so that pieces read one after another
// count as the whole. Counted without a branch per byte, so that the loop
// vectorises.
inline std::int64_t CountEntryStarts(const char* begin, const char* end, bool& afterSeparator) {
  std::int64_t starts = 0;
  bool previous = afterSeparator;
  for (const char* at = begin; at < end; ++at) {
    const bool separates = IsSeparator(*at);
    starts += previous && !separates ? 1 : 0;
    previous = separates;
  }
  afterSeparator = previous;
  return starts;
}

// Calls visit(entry, length) for each entry of [begin, end), the last one
// ending at end included, until visit returns false.
template <class Visit>
void ForEachEntry(const char* begin, const char* end, Visit&& visit) {
  for (const char* at = SkipSeparators(begin, end); at < end;) {
    const char* const entry = at;
    at = EntryEnd(at, end);
    if (!visit(entry, static_cast<std::size_t>(at - entry))) return;
    at = SkipSeparators(at, end);
  }
}

}  // namespace veltro

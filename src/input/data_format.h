// The characters of a data file as every reader of it takes them: the token
// reader (reader.h), the block reader (block_reader.h) and check's scan.
// Entries are runs of characters other than blank, tab and line feed, the
// separators of every file the run reads (Whitespace, config/params.h); a
// carriage return belongs to its entry. Bytes held in memory are split
// into entries by entry_split.h. Each field keeps a fixed number of
// an entry's characters, and a plain integer is an optional '-' followed by
// digits only, as short as the widest number field.
#pragma once

#include <cstddef>
#include <string>

namespace veltro {

// Field widths: characters of an entry that are kept.
constexpr int kNameWidth = 14;     // marker names, non-polymorphic marker names
constexpr int kLabelWidth = 11;    // individual labels
constexpr int kNumberWidth = 9;    // map distances, integer columns, genotypes, phase values
constexpr int kSkippedWidth = 15;  // extra columns: any length, nothing kept that matters
constexpr int kMostKept = 15;      // the most characters of an entry any reader keeps

inline bool IsBlank(char c) { return c == ' ' || c == '\t'; }  // a separator within a line
inline bool IsSeparator(char c) { return c == ' ' || c == '\t' || c == '\n'; }
inline bool IsDigit(char c) { return c >= '0' && c <= '9'; }
inline bool IsLetter(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// The token reader's integer test: the characters a number field keeps (the
// first kNumberWidth) are digits and '-' only. Text that fails it is read
// all the same (DecimalInteger, reader.h), after a warning.
inline bool IntegerCharacters(const std::string& text) {
  for (std::size_t i = 0; i < text.size() && i < static_cast<std::size_t>(kNumberWidth); ++i) {
    if (!IsDigit(text[i]) && text[i] != '-') return false;
  }
  return true;
}

// Reads the entry that begins at `at` and ends at the first separator or at
// end, when it is a plain integer: an optional '-', then digits only, 1 to
// kNumberWidth characters in all, which every reader takes whole and
// converts as written. Then sets value, moves at to the entry's end and
// returns true; for any other entry returns false, both left untouched.
inline bool ReadPlainInteger(const char*& at, const char* end, int& value) {
  const char* const digits = at < end && *at == '-' ? at + 1 : at;
  const char* p = digits;
  int magnitude = 0;
  for (; p < end && IsDigit(*p) && p - at < kNumberWidth; ++p) magnitude = magnitude * 10 + (*p - '0');
  if (p == digits || (p < end && !IsSeparator(*p))) return false;
  value = digits != at ? -magnitude : magnitude;
  at = p;
  return true;
}

// Whether the length characters at entry, a whole entry, are a plain
// integer (ReadPlainInteger). Sets value when they are.
inline bool PlainInteger(const char* entry, std::size_t length, int& value) {
  const char* at = entry;
  return length > 0 && ReadPlainInteger(at, entry + length, value) && at == entry + length;
}

}  // namespace veltro

// The characters of a data file as every reader of it takes them: the token
// reader (reader.h), the block reader (block_reader.h) and check's scan.
// Entries are runs of characters other than blank, tab and line feed, the
// separators of every file the run reads (Whitespace, config/params.h); a
// carriage return belongs to its entry. Each field keeps a fixed number of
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

// Whether the length characters at entry are a plain integer: an optional
// '-', then digits only, 1 to kNumberWidth characters in all, which every
// reader takes whole and converts as written. Sets value when they are.
inline bool PlainInteger(const char* entry, std::size_t length, int& value) {
  if (length == 0 || length > static_cast<std::size_t>(kNumberWidth)) return false;
  std::size_t i = entry[0] == '-' ? 1 : 0;
  if (i == length) return false;
  int magnitude = 0;
  for (; i < length; ++i) {
    if (!IsDigit(entry[i])) return false;
    magnitude = magnitude * 10 + (entry[i] - '0');
  }
  value = entry[0] == '-' ? -magnitude : magnitude;
  return true;
}

}  // namespace veltro

/*
 * Splits text into fields line by line and converts fields to numbers under stricter rules than
 * the C library's. Next updates the tally as it reads, and both the positions in messages and
 * RowCount's wording rest on that tally. The parsers report failure by their result alone, leaving
 * the caller to throw with the table's position.
 */
#include "prepare/text_table.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "prepare/prepare_error.h"

namespace veltro::prepare {
namespace {

constexpr char kByteOrderMark[] = "\xEF\xBB\xBF";

// strtod and strtoll pass over leading white space, which is no number here.
bool StartsLikeNumber(const std::string& text) {
  return !text.empty() && !std::isspace(static_cast<unsigned char>(text[0]));
}

}  // namespace

TextTable::TextTable(std::istream& in, std::string name) : in_(in), name_(std::move(name)) {}

bool TextTable::Next(std::vector<std::string>& fields) {
  while (std::getline(in_, text_)) {
    ++tally_.lines;
    // compare stops at the end of a shorter line, so an empty first line is no special case.
    if (tally_.lines == 1 && text_.compare(0, 3, kByteOrderMark) == 0) text_.erase(0, 3);
    // Dropped before splitting, or it would stick to the last field; a line holding nothing else
    // then counts as blank.
    if (!text_.empty() && text_.back() == '\r') text_.pop_back();
    fields.clear();
    std::size_t at = 0;
    while (at < text_.size()) {
      while (at < text_.size() && (text_[at] == ' ' || text_[at] == '\t')) ++at;
      const std::size_t begin = at;
      while (at < text_.size() && text_[at] != ' ' && text_[at] != '\t') ++at;
      // Blanks at the end of a line leave begin at the end of the text, which must not yield an
      // empty field.
      if (at > begin) fields.emplace_back(text_, begin, at - begin);
    }
    if (!fields.empty()) return true;
    // The count before the increment is 0 only once, so later blank lines leave firstBlank alone.
    if (tally_.blank++ == 0) tally_.firstBlank = tally_.lines;
  }
  return false;
}

std::string TextTable::Where() const { return Where(tally_.lines); }

std::string TextTable::Where(long long line) const { return name_ + " line " + std::to_string(line) + ": "; }

std::string RowCount(const LineTally& lines) {
  const std::string all = std::to_string(lines.lines) + (lines.lines == 1 ? " line" : " lines");
  if (lines.blank == 0) return all;
  const std::string rows = std::to_string(lines.lines - lines.blank) + (lines.lines - lines.blank == 1 ? " row" : " rows");
  const std::string first = std::to_string(lines.firstBlank);
  return all + ", " + std::to_string(lines.blank) + " of them blank (" +
         (lines.blank == 1 ? "line " + first : "the first line " + first) + "): " + rows;
}

std::ifstream OpenTextFile(const std::string& path) {
  std::ifstream in(path);
  // On some systems a folder opens as a stream without an error, hence the second test.
  if (!in || std::filesystem::is_directory(path)) throw PrepareError("cannot open " + path);
  return in;
}

bool ParseInteger(const std::string& text, long long& value) {
  if (!StartsLikeNumber(text)) return false;
  char* end = nullptr;
  errno = 0;
  value = std::strtoll(text.c_str(), &end, 10);
  // An end short of the text's size means characters left over, as in "12x", or a zero byte; errno
  // tells of a number out of range. value may be changed even when the result is false.
  return errno == 0 && end == text.c_str() + text.size();
}

bool ParseReal(const std::string& text, double& value) {
  if (!StartsLikeNumber(text)) return false;
  char* end = nullptr;
  errno = 0;
  value = std::strtod(text.c_str(), &end);
  // strtod accepts "inf" and "nan" without an error, so they are refused here.
  return errno == 0 && end == text.c_str() + text.size() && std::isfinite(value);
}

int Decimals(const std::string& text) {
  const std::size_t point = text.find('.');
  long long places = 0;
  if (point != std::string::npos) {
    for (std::size_t i = point + 1; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) ++places;
  }
  const std::size_t exponentMark = text.find_first_of("eE");
  if (exponentMark != std::string::npos) {
    // strtoll saturates: an exponent beyond its range still counts as huge.
    const long long exponent = std::strtoll(text.c_str() + exponentMark + 1, nullptr, 10);
    // Clamped before the subtraction, which could overflow on a saturated exponent. "1.25e1" gives
    // 2 - 1 = 1; "1e5" gives -5, raised to 0 below.
    places -= std::clamp(exponent, -100000LL, 100000LL);
  }
  return static_cast<int>(std::clamp(places, 0LL, 100000LL));
}

std::string Quoted(const std::string& text) {
  std::string quoted = "\"";
  for (const char c : text) {
    // As a signed char, a UTF-8 byte from 0x80 up would be negative and be escaped; unsigned, it
    // passes through unchanged.
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte != 0x7f) {
      quoted += c;
      continue;
    }
    char escaped[8];
    std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
    quoted += escaped;
  }
  return quoted + "\"";
}

}  // namespace veltro::prepare

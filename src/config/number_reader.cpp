// Number scanning on a stream with one character of look-ahead: every
// character that still extends a valid prefix of a number is consumed, the
// first one that does not is pushed back. A prefix that is not a whole number
// is a failed read.
#include "config/number_reader.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

namespace veltro {
namespace {

bool IsDigit(int c) { return c >= '0' && c <= '9'; }

// Reads past general white space; returns the first other character (or EOF).
int SkipGeneralWhitespace(std::FILE* stream) {
  int c = std::fgetc(stream);
  while (c != EOF && GeneralWhitespace(c)) c = std::fgetc(stream);
  return c;
}

void PushBack(int c, std::FILE* stream) {
  if (c != EOF) std::ungetc(c, stream);
}

// Appends a run of digits to text; returns the character after them.
int TakeDigits(int c, std::FILE* stream, std::string& text) {
  while (IsDigit(c)) {
    text.push_back(static_cast<char>(c));
    c = std::fgetc(stream);
  }
  return c;
}

}  // namespace

int GeneralWhitespace(int character) {
  return character == ' ' || character == '\t' || character == '\n' || character == '\r' ||
         character == '\v' || character == '\f';
}

bool ReadIntNumber(std::FILE* stream, int& value, std::string* tooLarge) {
  if (tooLarge != nullptr) tooLarge->clear();
  int c = SkipGeneralWhitespace(stream);
  std::string text;
  bool negative = false;
  if (c == '+' || c == '-') {
    negative = c == '-';
    text.push_back(static_cast<char>(c));
    c = std::fgetc(stream);
  }
  // Magnitude held one past INT_MAX so that INT_MIN fits; beyond that the
  // digits are still consumed but the number is refused.
  const long long limit = static_cast<long long>(std::numeric_limits<int>::max()) + 1;
  long long magnitude = 0;
  bool anyDigit = false;
  bool overflows = false;
  while (IsDigit(c)) {
    anyDigit = true;
    text.push_back(static_cast<char>(c));
    if (!overflows) {
      magnitude = magnitude * 10 + (c - '0');
      overflows = magnitude > limit;
    }
    c = std::fgetc(stream);
  }
  PushBack(c, stream);
  overflows = overflows || (!negative && magnitude == limit);
  if (overflows && tooLarge != nullptr) *tooLarge = text;
  if (!anyDigit || overflows) return false;
  value = static_cast<int>(negative ? -magnitude : magnitude);
  return true;
}

bool ReadDoubleNumber(std::FILE* stream, double& value, std::string* tooLarge) {
  if (tooLarge != nullptr) tooLarge->clear();
  std::string text;
  int c = SkipGeneralWhitespace(stream);
  if (c == '+' || c == '-') {
    text.push_back(static_cast<char>(c));
    c = std::fgetc(stream);
  }
  const std::size_t mantissaStart = text.size();
  c = TakeDigits(c, stream, text);
  bool anyDigit = text.size() > mantissaStart;
  if (c == '.') {
    text.push_back('.');
    const std::size_t fractionStart = text.size();
    c = TakeDigits(std::fgetc(stream), stream, text);
    anyDigit = anyDigit || text.size() > fractionStart;
  }
  bool complete = anyDigit;
  if (anyDigit && (c == 'e' || c == 'E')) {
    text.push_back('e');
    c = std::fgetc(stream);
    if (c == '+' || c == '-') {
      text.push_back(static_cast<char>(c));
      c = std::fgetc(stream);
    }
    const std::size_t exponentStart = text.size();
    c = TakeDigits(c, stream, text);
    complete = text.size() > exponentStart;
  }
  PushBack(c, stream);
  if (!complete) return false;
  errno = 0;
  const double converted = std::strtod(text.c_str(), nullptr);
  if (errno == ERANGE && std::isinf(converted)) {
    if (tooLarge != nullptr) *tooLarge = text;
    return false;
  }
  value = converted;
  return true;
}

}  // namespace veltro

/*
 * One index walks the word from left to right, each part of the number moving it on, and a word
 * passes only if the index reaches its end.
 */
#include "estimates/number_text.h"

namespace veltro {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Passes over an optional sign at word[at].
std::size_t AfterSign(const std::string& word, std::size_t at) {
  return at < word.size() && (word[at] == '+' || word[at] == '-') ? at + 1 : at;
}

}  // namespace

bool IsDecimal(const std::string& word) {
  const std::size_t n = word.size();
  std::size_t at = AfterSign(word, 0);
  std::size_t digits = 0;
  for (; at < n && IsDigit(word[at]); ++at) ++digits;
  if (at < n && word[at] == '.') {
    for (++at; at < n && IsDigit(word[at]); ++at) ++digits;
  }
  // Digits on both sides of the point count together, so "5." and ".5" pass while "." and "-" fail
  // here.
  if (digits == 0) return false;
  if (at < n && (word[at] == 'e' || word[at] == 'E')) {
    at = AfterSign(word, at + 1);
    std::size_t exponent = 0;
    for (; at < n && IsDigit(word[at]); ++at) ++exponent;
    if (exponent == 0) return false;
  }
  return at == n;
}

bool IsWholeNumber(const std::string& word) {
  std::size_t at = AfterSign(word, 0);
  // Refuses the empty word and a lone sign, which the loop below would let through.
  if (at == word.size()) return false;
  for (; at < word.size(); ++at) {
    if (!IsDigit(word[at])) return false;
  }
  return true;
}

}  // namespace veltro

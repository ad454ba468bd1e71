/*
 * Splits a stream into fields line by line and converts fields to numbers strictly. TextTable
 * keeps a reference to the stream, which must outlive it. Next advances the count that Where
 * prints, so call Where after Next to name the line just read.
 */
#include "prepare/text_table.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "prepare/prepare_error.h"

namespace veltro::prepare {

TextTable::TextTable(std::istream& in, std::string name) : in_(in), name_(std::move(name)) {}

bool TextTable::Next(std::vector<std::string>& fields) {
  while (std::getline(in_, text_)) {
    // Blank lines count too, so the number agrees with the file's own lines.
    ++line_;
    if (!text_.empty() && text_.back() == '\r') text_.pop_back();
    fields.clear();
    size_t at = 0;
    while (at < text_.size()) {
      while (at < text_.size() && (text_[at] == ' ' || text_[at] == '\t')) ++at;
      const size_t begin = at;
      while (at < text_.size() && text_[at] != ' ' && text_[at] != '\t') ++at;
      if (at > begin) fields.emplace_back(text_, begin, at - begin);
    }
    if (!fields.empty()) return true;
  }
  return false;
}

std::string TextTable::Where() const { return name_ + " line " + std::to_string(line_) + ": "; }

std::ifstream OpenTextFile(const std::string& path) {
  std::ifstream in(path);
  if (!in || std::filesystem::is_directory(path)) throw PrepareError("cannot open " + path);
  return in;
}

bool ParseInteger(const std::string& text, long long& value) {
  if (text.empty()) return false;
  char* end = nullptr;
  errno = 0;
  // "12x" leaves end at the x and is refused below; a number too large for long long sets errno.
  value = std::strtoll(text.c_str(), &end, 10);
  return errno == 0 && *end == '\0';
}

bool ParseReal(const std::string& text, double& value) {
  if (text.empty()) return false;
  char* end = nullptr;
  errno = 0;
  value = std::strtod(text.c_str(), &end);
  // strtod also accepts "inf" and "nan", which isfinite refuses.
  return errno == 0 && *end == '\0' && std::isfinite(value);
}

int Decimals(const std::string& text) {
  const size_t point = text.find('.');
  if (point == std::string::npos) return 0;
  int count = 0;
  // Counting stops at an exponent: "0.25e-3" gives 2.
  for (size_t i = point + 1; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) ++count;
  return count;
}

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

}  // namespace veltro::prepare

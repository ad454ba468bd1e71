// Parameter files. A parameter file is free text in which every '#' may
// start a directive
//     # define KEY value
// whose parts are separated by any run of blanks, tabs and line feeds (a key
// may end one line and its value stand on the next). Text that does not
// follow a '#' is ignored, so comments need no marker. Words end at a blank,
// tab or line feed only: a carriage return is part of the word before it.
// Numbers are read like "%d" and "%lf"; a text value runs to the line end or
// to "//", with trailing white space removed.
#include <cstdio>
#include <cstring>
#include <string>
#include <variant>

#include "config/key_table.h"
#include "config/number_reader.h"
#include "config/param_file.h"
#include "config/params.h"
#include "base/kill.h"

namespace veltro {
namespace {

// Size of the word buffer for "define" and the key: 29 characters and a zero.
constexpr int kWordBuffer = 30;
// Size of a text setting read from a file: 199 characters and a zero.
constexpr int kTextBuffer = 200;

// Reads and drops characters up to and including the next separator.
void DiscardRestOfWord(std::FILE* stream) {
  for (int c = std::fgetc(stream); c != EOF && !Whitespace(c); c = std::fgetc(stream)) {
  }
}

// A number read whole that does not fit its setting would otherwise leave
// the default in place without a word (a huge NUMINDS then reads as unset).
[[noreturn]] void RefuseTooLarge(const std::string& key, const std::string& text, const char* range) {
  std::printf("The value %.40s of %s in a parameter file does not fit its type (%s); it is refused.\n",
              text.c_str(), key.c_str(), range);
  Kill();
}

constexpr const char* kIntRange = "a whole number from -2147483648 to 2147483647";

void ReadValueInto(int& setting, const std::string& key, std::FILE* params) {
  int value = 0;
  std::string tooLarge;
  if (ReadIntNumber(params, value, &tooLarge)) setting = value;
  if (!tooLarge.empty()) RefuseTooLarge(key, tooLarge, kIntRange);
}

void ReadValueInto(std::int8_t& setting, const std::string& key, std::FILE* params) {
  int value = setting;
  ReadValueInto(value, key, params);
  setting = LowByte(value);
}

void ReadValueInto(double& setting, const std::string& key, std::FILE* params) {
  double value = 0.0;
  std::string tooLarge;
  if (ReadDoubleNumber(params, value, &tooLarge)) setting = value;
  if (!tooLarge.empty()) RefuseTooLarge(key, tooLarge, "a finite double-precision number");
}

// A NUL byte ends the value; blanks before it are trailing blanks too.
void ReadValueInto(std::string& setting, const std::string&, std::FILE* params) {
  char buffer[kTextBuffer];
  if (ReadSpaceString(buffer, kTextBuffer, params) == 0) return;
  std::string value = buffer;
  while (!value.empty() && GeneralWhitespace(static_cast<unsigned char>(value.back()))) value.pop_back();
  setting = value;
}

}  // namespace

int Whitespace(int character) { return character == ' ' || character == '\t' || character == '\n'; }

int ReadString(char* buffer, int length, std::FILE* stream) {
  int count = 0;
  while (count < length - 1) {
    const int c = std::fgetc(stream);
    if (c == EOF) break;
    if (Whitespace(c)) {
      if (count == 0) continue;
      break;
    }
    buffer[count++] = static_cast<char>(c);
  }
  if (count == 0) return 0;
  buffer[count] = '\0';
  if (count + 1 == length) DiscardRestOfWord(stream);
  return count + 1;
}

int ReadSpaceString(char* buffer, int length, std::FILE* stream) {
  // Collected apart so that a value that comes to nothing leaves buffer as it was.
  std::string value;
  while (static_cast<int>(value.size()) < length - 1) {
    const int c = std::fgetc(stream);
    if (c == EOF) break;
    if (c == '/' && !value.empty() && value.back() == '/') {
      value.pop_back();  // "//" opens a comment: the rest of the line is left to the scan
      break;
    }
    if (value.empty() && GeneralWhitespace(c)) continue;
    if (c == '\n' || c == '\r') break;
    value.push_back(static_cast<char>(c));
  }
  while (!value.empty() && GeneralWhitespace(static_cast<unsigned char>(value.back()))) value.pop_back();
  if (value.empty()) return 0;
  std::memcpy(buffer, value.c_str(), value.size() + 1);
  const int result = static_cast<int>(value.size()) + 1;
  if (result == length) DiscardRestOfWord(stream);
  return result;
}

void SetValue(const std::string& key, std::FILE* params, Settings& settings) {
  const ParamKey* entry = FindParamKey(key);
  if (entry == nullptr) {
    std::printf("Warning:  Ignoring unrecognized parameter name (%s)\n", key.c_str());
    return;
  }
  std::visit([&](auto field) { ReadValueInto(settings.*field, key, params); }, entry->field);
}

void GetParamValue(std::FILE* params, Settings& settings) {
  char word[kWordBuffer];
  if (ReadString(word, kWordBuffer, params) == 0) return;
  if (std::strcmp(word, "define") != 0) return;
  if (ReadString(word, kWordBuffer, params) == 0) return;
  SetValue(word, params, settings);
}

void ReadFile(std::FILE* params, Settings& settings) {
  for (int c = std::fgetc(params); c != EOF; c = std::fgetc(params)) {
    if (c == '#') GetParamValue(params, settings);
  }
}

}  // namespace veltro

// Whitespace-separated text tables (.fam, .bim, .Q, .P, genetic maps,
// phenotype files), read line by line with their line numbers, so that every
// refusal can name the file and the line.
#pragma once

#include <fstream>
#include <istream>
#include <string>
#include <vector>

namespace veltro::prepare {

class TextTable {
 public:
  // Reads from in; name is the file name used in messages.
  TextTable(std::istream& in, std::string name);

  // The fields of the next line that holds any, split at blanks and tabs (a
  // carriage return at the end of a line is dropped). False at the end.
  bool Next(std::vector<std::string>& fields);

  // "NAME line N: " for messages, N the last line returned (from 1).
  std::string Where() const;

 private:
  std::istream& in_;
  std::string name_;
  long long line_ = 0;
  std::string text_;
};

// Opens a text file for reading; throws PrepareError "cannot open PATH" when
// it is missing, unreadable or a folder.
std::ifstream OpenTextFile(const std::string& path);

// Whole-text conversions; false on anything but a complete number.
bool ParseInteger(const std::string& text, long long& value);
bool ParseReal(const std::string& text, double& value);

// The number of digits after the decimal point of a real written as text
// ("0.25" gives 2, "1" and "1e-3" give 0).
int Decimals(const std::string& text);

// Quotes a value for a message: "TEXT".
std::string Quoted(const std::string& text);

}  // namespace veltro::prepare

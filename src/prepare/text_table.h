// Whitespace-separated text tables (.fam, .bim, .Q, .P, genetic maps,
// phenotype files), read line by line with their line numbers, so that every
// refusal can name the file and the line. A UTF-8 byte-order mark before the
// first line is not part of the table (editors on Windows write one).
#pragma once

#include <fstream>
#include <istream>
#include <string>
#include <vector>

namespace veltro::prepare {

// How the lines read so far divide, numbered as an editor numbers them (a
// last line without its newline counts).
struct LineTally {
  long long lines = 0;        // every line
  long long blank = 0;        // lines holding no field, passed over
  long long firstBlank = 0;  // the number of the first of those, 0 for none
};

class TextTable {
 public:
  // Reads from in; name is the file name used in messages.
  TextTable(std::istream& in, std::string name);

  // The fields of the next line that holds any, split at blanks and tabs (a
  // carriage return at the end of a line is dropped). False at the end.
  bool Next(std::vector<std::string>& fields);

  // "NAME line N: " for messages, N the last line returned (from 1), or
  // the line given (one read before, when a reader looks ahead).
  std::string Where() const;
  std::string Where(long long line) const;

  const LineTally& Lines() const { return tally_; }

 private:
  std::istream& in_;
  std::string name_;
  LineTally tally_;
  std::string text_;
};

// The rows of a table without a header line, for messages that compare them
// with a count: "39 lines", or with blank lines "40 lines, 1 of them blank
// (line 17): 39 rows".
std::string RowCount(const LineTally& lines);

// Opens a text file for reading; throws PrepareError "cannot open PATH" when
// it is missing, unreadable or a folder.
std::ifstream OpenTextFile(const std::string& path);

// Whole-text conversions; false on anything but a complete number (white
// space before it or a zero byte inside it included).
bool ParseInteger(const std::string& text, long long& value);
bool ParseReal(const std::string& text, double& value);

// The decimal places of a real written as text: the place of its last digit
// after the point, its exponent counted ("0.25" gives 2, "1" 0, "1e-3" 3,
// "2.5e-3" 4); never below 0.
int Decimals(const std::string& text);

// Quotes a value for a message: "TEXT", a control character in it written
// as \xNN (a zero byte would end the message).
std::string Quoted(const std::string& text);

}  // namespace veltro::prepare

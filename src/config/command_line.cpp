/*
 * Fills Settings from the short options through one table, picks the parameter file names out of
 * the same words, and opens those files. CommandLineValues matches words against the table and
 * lets the field's type choose the conversion; integers go through CommandLineInts. GetParams
 * applies these values after both parameter files, so they win over what the files set. Malformed
 * integers and files that cannot be opened end in Kill.
 */
#include "config/command_line.h"

#include <filesystem>
#include <limits>
#include <variant>

#include "config/key_table.h"
#include "config/params.h"
#include "base/kill.h"

namespace veltro {
namespace {

using OptionField = std::variant<std::string Settings::*, int Settings::*, std::int8_t Settings::*>;

// The type held in field selects the ApplyOption overload, so a new row needs no further code as
// long as its setting is a string, an int or a signed byte.
struct CommandOption {
  const char* option;
  const char* setting;  // name shown in the error messages of an integer value
  OptionField field;
};

const CommandOption kOptions[] = {
    {"-i", "DATAFILE", &Settings::DATAFILE}, {"-o", "OUTFILE", &Settings::OUTFILE},
    {"-K", "MAXPOPS", &Settings::MAXPOPS},   {"-L", "NUMLOCI", &Settings::NUMLOCI},
    {"-N", "NUMINDS", &Settings::NUMINDS},   {"-T", "WHICHTEST", &Settings::WHICHTEST},
    {"-R", "MCREPS", &Settings::MCREPS},     {"-H", "PHASED", &Settings::PHASED},
    {"-X", "EXTREMES", &Settings::EXTREMES},
};

void ApplyOption(std::string& setting, const char*, const char* value) { setting = value; }

void ApplyOption(int& setting, const char* name, const char* value) {
  setting = CommandLineInts(value, name);
}

// Only the int range is checked before narrowing: 257 is accepted and stored as 1.
void ApplyOption(std::int8_t& setting, const char* name, const char* value) {
  setting = LowByte(CommandLineInts(value, name));
}

[[noreturn]] void RefuseInteger(const std::string& value, const char* name) {
  std::printf("Error in command-line data entry for %s\n", name);
  std::printf("Value input at command line is %s\n", value.c_str());
  Kill();
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The double-quote rule: the first quote goes, the next one ends the name.
std::string StripQuotes(std::string name) {
  // Once the quote is erased, first is the index of the character that followed it, so the second
  // search starts there. A name given as "my file" x, quotes included, becomes my file.
  const std::size_t first = name.find('"');
  if (first == std::string::npos) return name;
  name.erase(first, 1);
  const std::size_t next = name.find('"', first);
  if (next != std::string::npos) name.erase(next);
  return name;
}

}  // namespace

std::string InputFileNames(const CommandWords& words, const std::string& option) {
  // Adding to i rather than subtracting from size() keeps an empty word list from wrapping around.
  for (std::size_t i = 0; i + 1 < words.size(); ++i) {
    if (option != words[i]) continue;
    std::string name;
    for (std::size_t j = i + 1; j < words.size() && words[j].compare(0, 1, "-") != 0; ++j) {
      name += words[j];
      name += ' ';
    }
    // The name is empty when another option follows at once, as in "-m -K 2"; the default is for
    // an absent option only.
    if (!name.empty()) name.pop_back();
    return StripQuotes(name);
  }
  return option == "-m" ? "mainparams" : "extraparams";
}

std::FILE* OpenFile(const std::string& name) {
  // A folder opens for reading here but yields no characters: it would pass
  // for an empty parameter file and leave every setting at its default.
  std::error_code ignored;
  // With an error code, is_directory answers false for a missing name instead of throwing, so
  // fopen gets to fail and the message below is printed.
  std::FILE* file = std::filesystem::is_directory(name, ignored) ? nullptr : std::fopen(name.c_str(), "r");
  if (file == nullptr) {
    std::printf("Can't open the file \"%s\".\n", name.c_str());
    Kill();
  }
  return file;
}

bool TakesValue(const std::string& word) {
  for (const CommandOption& option : kOptions) {
    if (word == option.option) return true;
  }
  return false;
}

void CommandLineValues(const CommandWords& words, Settings& settings) {
  for (std::size_t i = 0; i + 1 < words.size(); ++i) {
    for (const CommandOption& option : kOptions) {
      if (words[i] != option.option) continue;
      const char* value = words[i + 1].c_str();
      std::visit([&](auto field) { ApplyOption(settings.*field, option.setting, value); }, option.field);
    }
  }
}

int CommandLineInts(const std::string& value, const char* name) {
  // A '-' further in passes this check but ends the number below: "12-5" gives 12 and "--5" gives
  // 0.
  for (char c : value) {
    if (!IsDigit(c) && c != '-') RefuseInteger(value, name);
  }
  std::size_t at = 0;
  const bool negative = at < value.size() && value[at] == '-';
  if (negative) ++at;
  // A negative number may reach 2147483648, one more than a positive one, so that the smallest int
  // is accepted.
  const long long limit = static_cast<long long>(std::numeric_limits<int>::max()) + (negative ? 1 : 0);
  long long magnitude = 0;
  for (; at < value.size() && IsDigit(value[at]); ++at) {
    magnitude = magnitude * 10 + (value[at] - '0');
    // Testing after each digit keeps magnitude small enough that the next multiplication by ten
    // cannot overflow a long long.
    if (magnitude > limit) RefuseInteger(value, name);
  }
  return static_cast<int>(negative ? -magnitude : magnitude);
}

}  // namespace veltro

/*
 * Tells whether a command line asks for help, a version or a run, and turns an unknown option into
 * an error that names its nearest known option by edit distance.
 */
#include "base/command_words.h"

#include <algorithm>

namespace veltro {
namespace {

// Levenshtein distance: insertions, deletions and substitutions.
std::size_t EditDistance(const std::string& a, const std::string& b) {
  // One row of the distance table is enough: when pass i starts, row[j] is the distance from a's
  // first i - 1 characters to b's first j.
  std::vector<std::size_t> row(b.size() + 1);
  for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    std::size_t diagonal = row[0];
    row[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t above = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diagonal = above;
    }
  }
  return row[b.size()];
}

}  // namespace

CommandRequest WhatIsAsked(const CommandWords& words) {
  const auto holds = [&words](const char* word) { return std::find(words.begin(), words.end(), word) != words.end(); };
  if (holds("--help") || (!words.empty() && words.front() == "-h")) return CommandRequest::kHelp;
  if (holds("--version")) return CommandRequest::kVersion;
  return CommandRequest::kRun;
}

void RefuseUnknownOption(const std::string& word, const std::vector<std::string>& known) {
  // Cuts the two dashes and everything from '=' on: "--seed=5" has '=' at 6, so 4 characters from
  // position 2 give "seed".
  const std::string name = word.substr(2, word.find('=') == std::string::npos ? std::string::npos : word.find('=') - 2);
  const std::string* closest = &known.front();
  for (const std::string& option : known) {
    if (EditDistance(name, option) < EditDistance(name, *closest)) closest = &option;
  }
  throw UsageError("unknown option --" + name + " (the closest known option is --" + *closest + ")");
}

}  // namespace veltro

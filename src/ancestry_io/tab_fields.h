// The fields of one line of a tab-separated table.
#pragma once

#include <string>
#include <vector>

namespace veltro {

// Every field between tabs, empty ones included: "a\t\tb" gives three.
inline std::vector<std::string> SplitTabs(const std::string& line) {
  std::vector<std::string> fields;
  std::size_t start = 0;
  for (std::size_t tab; (tab = line.find('\t', start)) != std::string::npos; start = tab + 1) {
    fields.push_back(line.substr(start, tab - start));
  }
  fields.push_back(line.substr(start));
  return fields;
}

}  // namespace veltro

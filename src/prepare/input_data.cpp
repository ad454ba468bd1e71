/*
 * Turns PLINK phenotype codes and chromosome names into the numbers the readers store, reporting
 * unusable text through the return value.
 */
#include "prepare/input_data.h"

namespace veltro::prepare {

bool PlinkPhenotype(const std::string& text, int& code) {
  if (text == "2") code = kCase;
  else if (text == "1") code = kControl;
  else if (text == "0" || text == "-9" || text == "NA") code = kNeither;
  else return false;
  return true;
}

int AutosomeNumber(const std::string& chromosome) {
  const std::string digits = chromosome.compare(0, 3, "chr") == 0 ? chromosome.substr(3) : chromosome;
  // Leading zeros are refused, so "01" gives 0, as do "chr" alone and "chrX".
  if (digits.empty() || digits.size() > 2 || digits[0] == '0') return 0;
  int number = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return 0;
    number = number * 10 + (c - '0');
  }
  return number <= 22 ? number : 0;
}

}  // namespace veltro::prepare

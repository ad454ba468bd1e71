// The number fields of the regression's files: a finite number in C
// notation, or "NA" for a value that is missing or not finite.
#pragma once

#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

namespace veltro {

// True for "NA" (value NaN) and for a whole finite number.
inline bool ReadNumberOrNA(const std::string& text, double& value) {
  if (text == "NA") {
    value = std::numeric_limits<double>::quiet_NaN();
    return true;
  }
  char* end = nullptr;
  value = std::strtod(text.c_str(), &end);
  return !text.empty() && *end == '\0' && std::isfinite(value);
}

}  // namespace veltro

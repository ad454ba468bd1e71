// The number fields of the regression's files: a finite number in C
// notation, or "NA" for a value that is missing or not finite.
#pragma once

#include <cmath>
#include <cstdio>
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

// A value with nine significant digits, or "NA" where it is not finite.
inline std::string NumberOrNA(double value) {
  if (!std::isfinite(value)) return "NA";
  char text[32];
  std::snprintf(text, sizeof text, "%.9g", value);
  return text;
}

}  // namespace veltro

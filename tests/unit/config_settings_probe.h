// Test helper for the configuration tests: the settings that differ between
// two Settings values, listed under their key names.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <variant>

#include "config/key_table.h"
#include "config/params.h"

namespace veltro::testing_support {

inline std::string ShowValue(int value) { return std::to_string(value); }
inline std::string ShowValue(std::int8_t value) { return std::to_string(static_cast<int>(value)); }
inline std::string ShowValue(const std::string& value) { return "\"" + value + "\""; }
inline std::string ShowValue(double value) {
  char text[40];
  std::snprintf(text, sizeof text, "%.17g", value);
  return text;
}

// "" when every setting agrees, else "KEY: got A, want B; " per difference.
inline std::string SettingsDifferences(const Settings& actual, const Settings& expected) {
  std::string differences;
  for (const ParamKey& entry : ParamKeys()) {
    std::visit(
        [&](auto field) {
          const std::string got = ShowValue(actual.*field);
          const std::string want = ShowValue(expected.*field);
          if (got != want) differences += std::string(entry.name) + ": got " + got + ", want " + want + "; ";
        },
        entry.field);
  }
  if (actual.WHICHPARS != expected.WHICHPARS) differences += "WHICHPARS differs; ";
  if (actual.MAXALLELES != expected.MAXALLELES) differences += "MAXALLELES differs; ";
  return differences;
}

inline Settings PresetSettings() {
  Settings settings;
  PresetValues(settings);
  return settings;
}

}  // namespace veltro::testing_support

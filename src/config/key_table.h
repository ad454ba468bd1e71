// The parameter keys and the settings they write. A key's value is read
// according to the type of its field: int, double, text, or a signed byte
// (read as an int and stored as its low 8 bits).
#pragma once

#include <cstdint>
#include <string>
#include <variant>

#include "config/params.h"

namespace veltro {

using SettingField =
    std::variant<int Settings::*, double Settings::*, std::string Settings::*, std::int8_t Settings::*>;

struct ParamKey {
  const char* name;  // matched exactly and case-sensitively
  SettingField field;
};

// Every entry, in the fixed order in which keys are compared.
struct ParamKeyRange {
  const ParamKey* first;
  const ParamKey* last;
  const ParamKey* begin() const { return first; }
  const ParamKey* end() const { return last; }
};
ParamKeyRange ParamKeys();

// The entry whose name equals key, or nullptr when no key matches.
const ParamKey* FindParamKey(const std::string& key);

// The low 8 bits of value as a signed byte (200 gives -56, 258 gives 2).
std::int8_t LowByte(int value);

}  // namespace veltro

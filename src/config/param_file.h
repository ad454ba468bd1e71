// The directive level of the parameter-file reader, below ReadFile.
#pragma once

#include <cstdio>
#include <string>

#include "config/params.h"

namespace veltro {

// Called right after a '#': reads the word "define", a key and its value, and
// applies the directive. Any other word is consumed and ignored; an end of
// file in the middle ends the directive quietly.
void GetParamValue(std::FILE* params, Settings& settings);

// Looks key up in the key table and reads its value from params into the
// setting it names. An unknown key prints
// "Warning:  Ignoring unrecognized parameter name (%s)\n" and reads nothing;
// a value that cannot be read leaves the setting unchanged, silently.
void SetValue(const std::string& key, std::FILE* params, Settings& settings);

}  // namespace veltro

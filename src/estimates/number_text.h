// The number forms the estimate files accept, checked on a word of text.
#pragma once

#include <string>

namespace veltro {

// Decimal text: optional sign, digits with an optional fraction (at least one
// digit), optional exponent with at least one digit. Nothing else: no
// surrounding blanks, no "nan", "inf" or hexadecimal forms.
bool IsDecimal(const std::string& word);

// Optional sign, then one or more digits, nothing else.
bool IsWholeNumber(const std::string& word);

}  // namespace veltro

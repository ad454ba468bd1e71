// Numbers read straight from a stream, the way the "%d" and "%lf"
// conversions read them, but with a range check: a number too large for its
// type is refused instead of wrapped.
#pragma once

#include <cstdio>
#include <string>

namespace veltro {

// 1 for blank, tab, line feed, carriage return, vertical tab or form feed.
int GeneralWhitespace(int character);

// Skips general white space (line ends included), then reads an optional sign
// and decimal digits. The first character that cannot extend the number is
// left in the stream. Returns true and sets value when digits were read and
// the number fits an int; otherwise returns false and leaves value alone (the
// characters of an out-of-range number are consumed, as is a lone sign).
// When tooLarge is given, it receives the text of a number that was read
// whole but does not fit, and is emptied otherwise.
bool ReadIntNumber(std::FILE* stream, int& value, std::string* tooLarge = nullptr);

// As ReadIntNumber for a decimal floating-point number: sign, digits with an
// optional '.', then an optional exponent (e or E, sign, digits). Characters
// that start but do not complete a number ("1e", "-", ".") are consumed and
// give false. A finite value beyond the range of a double is refused;
// underflow gives the nearest representable value. Infinity, NaN and
// hexadecimal forms are not numbers here. tooLarge as for ReadIntNumber.
bool ReadDoubleNumber(std::FILE* stream, double& value, std::string* tooLarge = nullptr);

}  // namespace veltro

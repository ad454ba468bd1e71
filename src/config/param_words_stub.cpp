// Temporary word reader so the data file reader links and can be tested
// before the parameter file reader arrives; drop it when that lands.
#include <cstdio>

#include "config/params.h"

namespace veltro {

int Whitespace(int character) { return character == ' ' || character == '\t' || character == '\n' ? 1 : 0; }

int ReadString(char* buffer, int length, std::FILE* stream) {
  int count = 0;
  while (count < length - 1) {
    const int c = std::fgetc(stream);
    if (c == EOF) break;
    if (Whitespace(c)) {
      if (count == 0) continue;
      break;
    }
    buffer[count++] = static_cast<char>(c);
  }
  if (count == 0) return 0;
  buffer[count] = '\0';
  const int result = count + 1;
  if (result == length) {
    for (int c = std::fgetc(stream); c != EOF && !Whitespace(c); c = std::fgetc(stream)) {
    }
  }
  return result;
}

}  // namespace veltro

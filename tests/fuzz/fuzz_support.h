// Shared by the fuzz targets: turning bytes into streams and settings, and
// the one invariant of every reader's failure path.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "base/kill.h"

namespace veltro::fuzzing {

// A failure must end through Kill or EndRun(1): status 1, nothing else.
template <class Body>
void ExpectCleanEnd(Body body) {
  try {
    body();
  } catch (const RunExit& exit) {
    if (exit.status != 1) std::abort();
  }
}

// The input bytes as a readable stream (a temporary file, so that an empty
// input is an empty file like any other).
inline std::FILE* StreamOf(const std::uint8_t* data, std::size_t size) {
  std::FILE* file = std::tmpfile();
  if (file == nullptr) std::abort();
  if (size > 0 && std::fwrite(data, 1, size, file) != size) std::abort();
  std::rewind(file);
  return file;
}

// Takes settings from the front of the input: each call consumes one byte
// (0 once the input is used up).
class Prefix {
 public:
  Prefix(const std::uint8_t*& data, std::size_t& size) : data_(data), size_(size) {}
  int Byte() {
    if (size_ == 0) return 0;
    --size_;
    return *data_++;
  }
  // A value in [low, low + count - 1].
  int Pick(int low, int count) { return low + Byte() % count; }

 private:
  const std::uint8_t*& data_;
  std::size_t& size_;
};

}  // namespace veltro::fuzzing

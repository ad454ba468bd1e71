// Size and CRC-32 of a file, so a run log can say exactly which bytes a run
// wrote and a later report can tell them from an earlier run's leftovers.
#pragma once

#include <cstdint>
#include <string>

#include "base/crc32.h"

namespace veltro {

struct FileDigest {
  bool readable = false;    // false: missing, a folder, or unreadable
  std::uint64_t bytes = 0;  // size in bytes
  std::uint32_t crc32 = 0;  // CRC-32 (IEEE 802.3, as zlib computes it) of the whole file
};

// Reads the file at path once, whole; a large file in pieces on up to
// `threads` threads at once.
FileDigest DigestFile(const std::string& path, int threads = 1);

// The CRC-32 of two byte strings one after the other, from the CRC-32 of
// each and the length of the second.
std::uint32_t Crc32Combine(std::uint32_t first, std::uint32_t second, std::uint64_t secondBytes);

}  // namespace veltro

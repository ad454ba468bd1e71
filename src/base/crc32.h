// CRC-32 (IEEE 802.3, as zlib computes it), for the digests a run log keeps
// of what the run read and wrote.
#pragma once

#include <cstddef>
#include <cstdint>

namespace veltro {

// CRC-32 of size bytes at data, continuing from crc (0 to start).
std::uint32_t Crc32(std::uint32_t crc, const unsigned char* data, std::size_t size);

}  // namespace veltro

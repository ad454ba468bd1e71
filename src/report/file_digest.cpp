/*
 * Computes CRC-32 a byte at a time from a table of 256 remainders. DigestFile reads in blocks of
 * 64 KiB and hands each block's result to the next Crc32 call, so memory use does not grow with
 * the file.
 */
#include "report/file_digest.h"

#include <array>
#include <cstdio>
#include <filesystem>

namespace veltro {
namespace {

std::array<std::uint32_t, 256> MakeCrcTable() {
  std::array<std::uint32_t, 256> table{};
  for (std::uint32_t n = 0; n < 256; ++n) {
    std::uint32_t c = n;
    for (int bit = 0; bit < 8; ++bit) c = (c & 1U) != 0 ? 0xEDB88320U ^ (c >> 1) : c >> 1;
    table[n] = c;
  }
  return table;
}

}  // namespace

std::uint32_t Crc32(std::uint32_t crc, const unsigned char* data, std::size_t size) {
  static const std::array<std::uint32_t, 256> kTable = MakeCrcTable();
  // Undoes the final inversion of the call before, so two calls over halves equal one over the
  // whole.
  crc = ~crc;
  for (std::size_t i = 0; i < size; ++i) crc = kTable[(crc ^ data[i]) & 0xFFU] ^ (crc >> 8);
  return ~crc;
}

FileDigest DigestFile(const std::string& path) {
  FileDigest digest;
  std::error_code error;
  if (std::filesystem::is_directory(path, error)) return digest;
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return digest;
  unsigned char buffer[1 << 16];
  for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, file)) > 0;) {
    digest.crc32 = Crc32(digest.crc32, buffer, got);
    digest.bytes += got;
  }
  // A read error also ends the loop; bytes and crc32 then cover only the part read.
  digest.readable = std::ferror(file) == 0;
  std::fclose(file);
  return digest;
}

}  // namespace veltro

/*
 * Computes the size and CRC-32 of a file, either in one sequential pass or in pieces whose
 * checksums are joined afterwards. DigestFile chooses the way: one thread, a small file, or
 * anything that cannot be opened and confirmed as a regular file goes to DigestSequentially.
 * Otherwise each piece writes its own slot of two shared arrays, and Crc32Combine folds the
 * results in file order.
 */
#include "report/file_digest.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <system_error>
#include <vector>

#include "base/part_threads.h"

namespace veltro {
namespace {

// Multiplies the 32 x 32 matrix over GF(2) (one column a word) by vector.
std::uint32_t TimesMatrix(const std::uint32_t* matrix, std::uint32_t vector) {
  std::uint32_t product = 0;
  for (; vector != 0; vector >>= 1, ++matrix) {
    if ((vector & 1U) != 0) product ^= *matrix;
  }
  return product;
}

// Each column of the square is the matrix applied to its own column, which doubles the run of zero
// bits it stands for. The two arrays must not overlap, as the input is read throughout.
void SquareMatrix(std::uint32_t* square, const std::uint32_t* matrix) {
  for (int n = 0; n < 32; ++n) square[n] = TimesMatrix(matrix, matrix[n]);
}

// The file read whole, one buffer after another.
FileDigest DigestSequentially(const std::string& path) {
  FileDigest digest;
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return digest;
  std::vector<unsigned char> buffer(std::size_t{1} << 16);
  for (std::size_t got; (got = std::fread(buffer.data(), 1, buffer.size(), file)) > 0;) {
    digest.crc32 = Crc32(digest.crc32, buffer.data(), got);
    digest.bytes += got;
  }
  // fread returns 0 both at the end of the file and on failure; ferror tells them apart.
  digest.readable = std::ferror(file) == 0;
  std::fclose(file);
  return digest;
}

// CRC-32 of bytes [from, to) of descriptor; false when they cannot all be read.
constexpr std::size_t kBufferBytes = std::size_t{1} << 20;

bool PieceCrc(int descriptor, off_t from, off_t to, std::uint32_t& crc) {
  std::vector<unsigned char> buffer(kBufferBytes);
  crc = 0;
  while (from < to) {
    const std::size_t wanted = static_cast<std::size_t>(std::min<off_t>(to - from, static_cast<off_t>(buffer.size())));
    // pread takes its offset as an argument and leaves the descriptor's position alone, so several
    // threads can share one descriptor. A short read just leads to another round.
    const ssize_t got = pread(descriptor, buffer.data(), wanted, from);
    if (got <= 0) return false;
    crc = Crc32(crc, buffer.data(), static_cast<std::size_t>(got));
    from += got;
  }
  return true;
}

// Pieces of at least this many bytes are digested side by side.
constexpr off_t kPieceBytes = off_t{8} << 20;

}  // namespace

std::uint32_t Crc32Combine(std::uint32_t first, std::uint32_t second, std::uint64_t secondBytes) {
  if (secondBytes == 0) return first;
  // The operator of one zero bit, squared into that of two and of four,
  // then of ever longer runs of zero bytes, applied where the length has
  // its bits.
  std::uint32_t even[32];
  std::uint32_t odd[32];
  odd[0] = 0xEDB88320U;
  // Bit n moves down to bit n - 1; bit 0 drops out and brings in the constant of column 0.
  for (int n = 1; n < 32; ++n) odd[n] = 1U << (n - 1);
  SquareMatrix(even, odd);
  SquareMatrix(odd, even);
  for (;;) {
    // The first squaring here turns four zero bits into eight, one byte. For secondBytes = 5,
    // binary 101, the operators of one and four bytes are applied and that of two is skipped.
    SquareMatrix(even, odd);
    if ((secondBytes & 1U) != 0) first = TimesMatrix(even, first);
    secondBytes >>= 1;
    if (secondBytes == 0) break;
    SquareMatrix(odd, even);
    if ((secondBytes & 1U) != 0) first = TimesMatrix(odd, first);
    secondBytes >>= 1;
    if (secondBytes == 0) break;
  }
  return first ^ second;
}

FileDigest DigestFile(const std::string& path, int threads) {
  std::error_code error;
  if (std::filesystem::is_directory(path, error)) return FileDigest{};
  struct stat file {};
  const int descriptor = threads > 1 ? open(path.c_str(), O_RDONLY) : -1;
  if (descriptor < 0 || fstat(descriptor, &file) != 0 || !S_ISREG(file.st_mode) || file.st_size < 2 * kPieceBytes) {
    if (descriptor >= 0) close(descriptor);
    return DigestSequentially(path);
  }
  const off_t size = file.st_size;
  // With 8 threads a file of 20 MiB gives min(8, 20 / 8) = 2 pieces of 10 MiB each.
  const int pieces = static_cast<int>(std::min<off_t>(threads, size / kPieceBytes));
  std::vector<std::uint32_t> crcs(static_cast<std::size_t>(pieces));
  // Elements of char are separate memory locations; the packed bits of vector<bool> could not be
  // written from several threads at once.
  std::vector<char> read(static_cast<std::size_t>(pieces), 0);
  const auto digestPiece = [&](int k) {
    // The division may leave a remainder, which the last piece takes by ending at size. The
    // joining loop below must use the same bounds.
    read[static_cast<std::size_t>(k)] = PieceCrc(descriptor, size / pieces * k,
                                                 k + 1 == pieces ? size : size / pieces * (k + 1),
                                                 crcs[static_cast<std::size_t>(k)]);
  };
  RunParts(static_cast<std::size_t>(pieces), std::int64_t{kBufferBytes}, [&](std::size_t k) { digestPiece(static_cast<int>(k)); });
  close(descriptor);
  FileDigest digest;
  digest.readable = std::all_of(read.begin(), read.end(), [](char ok) { return ok != 0; });
  digest.bytes = static_cast<std::uint64_t>(size);
  digest.crc32 = crcs[0];
  for (int piece = 1; piece < pieces; ++piece) {
    const off_t from = size / pieces * piece;
    const off_t to = piece + 1 == pieces ? size : size / pieces * (piece + 1);
    digest.crc32 = Crc32Combine(digest.crc32, crcs[static_cast<std::size_t>(piece)], static_cast<std::uint64_t>(to - from));
  }
  return digest;
}

}  // namespace veltro

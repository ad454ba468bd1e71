#include "base/mapped_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <string>

#include "scratch.h"

namespace veltro {
namespace {

// Resident pages of this process (file-backed ones included), from /proc.
std::int64_t ResidentBytes() {
  std::ifstream statm("/proc/self/statm");
  std::int64_t size = 0, resident = 0;
  statm >> size >> resident;
  return resident * ::sysconf(_SC_PAGESIZE);
}

// A file of bytes that differ from page to page, so a page read back from
// the wrong place or zero-filled shows.
std::string Pattern(std::size_t bytes) {
  std::string text(bytes, '\0');
  for (std::size_t i = 0; i < bytes; ++i) text[i] = static_cast<char>('a' + (i / 4093 + i) % 26);
  return text;
}

// Reads a byte of every page.
void Touch(std::string_view bytes) {
  volatile char last = 0;
  for (std::size_t i = 0; i < bytes.size(); i += 512) last = bytes[i];
  (void)last;
}

TEST(MappedFile, ReleasedPagesLeaveMemoryAndReadBackUnchanged) {
  testing_support::ScratchDir dir;
  constexpr std::size_t kBytes = std::size_t{8} << 20;
  const std::string text = Pattern(kBytes);
  dir.Write("file", text);
  const MappedFile file((dir.path() / "file").string());
  ASSERT_TRUE(file.opened());
  ASSERT_EQ(file.bytes().size(), kBytes);

  Touch(file.bytes());
  const std::int64_t touched = ResidentBytes();
  // Blocks that do not start or end on a page, as the merge's member rows.
  for (std::size_t at = 0; at < kBytes; at += 100003) {
    file.Release(file.bytes().data() + at, std::min<std::size_t>(100003, kBytes - at));
  }
  EXPECT_LT(ResidentBytes(), touched - static_cast<std::int64_t>(kBytes) * 7 / 8);
  EXPECT_TRUE(file.bytes() == text);
}

}  // namespace
}  // namespace veltro

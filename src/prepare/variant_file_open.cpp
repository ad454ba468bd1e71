#include "prepare/variant_file_open.h"

#include <htslib/bgzf.h>
#include <htslib/hfile.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace veltro::prepare {
namespace {

struct BgzfCloser {
  void operator()(BGZF* stream) const { bgzf_close(stream); }
};

constexpr unsigned char kGzipMagic[2] = {0x1f, 0x8b};

// The content of a plain-gzip file whose content is itself gzip or BGZF, in
// a buffer from malloc (which an in-memory hFILE takes over); null otherwise.
char* UnwrappedContent(const std::string& path, size_t& length) {
  std::unique_ptr<BGZF, BgzfCloser> stream(bgzf_open(path.c_str(), "r"));
  if (!stream || bgzf_compression(stream.get()) != gzip) return nullptr;
  size_t capacity = 1 << 20;
  char* buffer = static_cast<char*>(std::malloc(capacity));
  length = 0;
  for (ssize_t got = 1; buffer != nullptr && got > 0;) {
    if (length == capacity) {
      char* larger = static_cast<char*>(std::realloc(buffer, capacity *= 2));
      if (larger == nullptr) std::free(buffer);
      buffer = larger;
      if (buffer == nullptr) break;
    }
    got = bgzf_read(stream.get(), buffer + length, capacity - length);
    if (got < 0 || (length == 0 && got >= 2 && std::memcmp(buffer, kGzipMagic, 2) != 0)) got = -1;
    if (got < 0) {
      std::free(buffer);
      return nullptr;
    }
    length += static_cast<size_t>(got);
  }
  if (buffer != nullptr && length < 2) {
    std::free(buffer);
    return nullptr;
  }
  return buffer;
}

}  // namespace

VariantFile OpenVariantFile(const std::string& path) {
  VariantFile opened;
  size_t length = 0;
  char* content = UnwrappedContent(path, length);
  if (content == nullptr) {
    opened.file.reset(hts_open(path.c_str(), "r"));
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    if (!error) opened.size = size;
    return opened;
  }
  hFILE* memory = hopen("mem:", "r:", content, length);
  if (memory == nullptr) {
    std::free(content);
    return opened;
  }
  opened.file.reset(hts_hopen(memory, path.c_str(), "r"));
  if (!opened.file) hclose_abruptly(memory);
  opened.size = length;
  opened.unwrapped = true;
  return opened;
}

}  // namespace veltro::prepare

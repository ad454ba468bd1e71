#include "prepare/variant_file_open.h"

#include <htslib/bgzf.h>
#include <htslib/hfile.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace veltro::prepare {
namespace {

struct BgzfCloser {
  void operator()(BGZF* stream) const { bgzf_close(stream); }
};

constexpr unsigned char kGzipMagic[2] = {0x1f, 0x8b};

// Whether path is plain gzip (not BGZF) around gzip or BGZF content. Only
// a regular file is looked into, since looking reads from a pipe.
bool WrappedTwice(const std::string& path) {
  std::error_code error;
  if (!std::filesystem::is_regular_file(path, error)) return false;
  std::unique_ptr<BGZF, BgzfCloser> stream(bgzf_open(path.c_str(), "r"));
  unsigned char magic[2] = {0, 0};
  return stream && bgzf_compression(stream.get()) == gzip && bgzf_read(stream.get(), magic, 2) == 2 &&
         std::memcmp(magic, kGzipMagic, 2) == 0;
}

// The content inside the outer layer, in a buffer from malloc (which an
// in-memory hFILE takes over); null when it cannot be read whole.
char* UnwrappedContent(const std::string& path, std::size_t& length) {
  std::unique_ptr<BGZF, BgzfCloser> stream(bgzf_open(path.c_str(), "r"));
  std::string content;
  char chunk[1 << 16];
  ssize_t got = 0;
  while (stream && (got = bgzf_read(stream.get(), chunk, sizeof chunk)) > 0) content.append(chunk, static_cast<std::size_t>(got));
  if (!stream || got < 0) return nullptr;
  char* buffer = static_cast<char*>(std::malloc(content.size()));
  if (buffer != nullptr) std::memcpy(buffer, content.data(), content.size());
  length = content.size();
  return buffer;
}

}  // namespace

VariantFile OpenVariantFile(const std::string& path) {
  VariantFile opened;
  if (!WrappedTwice(path)) {
    opened.file.reset(hts_open(path.c_str(), "r"));
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    if (!error) opened.size = size;
    return opened;
  }
  std::size_t length = 0;
  char* content = UnwrappedContent(path, length);
  hFILE* memory = content != nullptr ? hopen("mem:", "r:", content, length) : nullptr;
  if (memory == nullptr) {
    std::free(content);
    errno = EIO;
    return opened;
  }
  opened.file.reset(hts_hopen(memory, path.c_str(), "r"));
  if (!opened.file) hclose_abruptly(memory);
  opened.size = length;
  opened.unwrapped = true;
  return opened;
}

}  // namespace veltro::prepare

/*
 * Feeds a BGZF handle to a std::istream through a stream buffer that refills up to 64 KiB at a
 * time. The file is opened while the members are initialised, after the path and the log capture
 * that the buffer refers to. Damaged data and tar archives show up when the stream is read, not at
 * construction.
 */
#include "prepare/compressed_text.h"

#include <htslib/bgzf.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "prepare/prepare_error.h"

namespace veltro::prepare {
namespace {

// A tar archive's first header block carries "ustar" at byte 257.
constexpr std::size_t kTarMagicAt = 257;
constexpr char kTarMagic[] = "ustar";

BGZF* Open(const std::string& path) {
  errno = 0;
  BGZF* file = std::filesystem::is_directory(path) ? nullptr : bgzf_open(path.c_str(), "r");
  if (file == nullptr) throw PrepareError("cannot open " + path + (errno != 0 ? SystemReason(errno) : ""));
  return file;
}

}  // namespace

CompressedText::CompressedText(const std::string& path)
    : path_(path), file_(Open(path)), buffer_(file_, path_, log_), stream_(&buffer_) {
  // A failure inside the buffer reaches the reader as the PrepareError it is.
  stream_.exceptions(std::ios::badbit);
}

CompressedText::~CompressedText() { bgzf_close(file_); }

bool CompressedText::Compressed() const { return bgzf_compression(file_) != 0; }

CompressedText::Buffer::int_type CompressedText::Buffer::underflow() {
  const ssize_t read = bgzf_read(file_, bytes_.data(), bytes_.size());
  if (read < 0) throw PrepareError(path_ + ": the compressed data are damaged" + HtsSays(log_.Messages()));
  // Only the first buffer is tested, and it must hold at least 257 + 5 = 262 bytes, so the
  // comparison stays within what was read. The bytes are already decompressed here, so a .tar.gz
  // is caught as well as a plain .tar.
  if (!started_ && static_cast<std::size_t>(read) >= kTarMagicAt + 5 &&
      std::memcmp(bytes_.data() + kTarMagicAt, kTarMagic, 5) == 0) {
    throw PrepareError(path_ + " is a tar archive; unpack it (tar -xf " + path_ +
                       ") and give the folder of its files");
  }
  started_ = true;
  if (read == 0) return traits_type::eof();
  setg(bytes_.data(), bytes_.data(), bytes_.data() + read);
  return traits_type::to_int_type(bytes_[0]);
}

}  // namespace veltro::prepare

// Text files read plain or gzipped (bgzip's blocked gzip among them), as
// genetic maps ship: through htslib's BGZF reader, which passes a file that
// is not compressed through unchanged.
#pragma once

#include <array>
#include <istream>
#include <streambuf>
#include <string>

#include "prepare/hts_log.h"

struct BGZF;

namespace veltro::prepare {

class CompressedText {
 public:
  // Opens path. Throws PrepareError "cannot open PATH" with the system's
  // reason when it is missing, unreadable or a folder.
  explicit CompressedText(const std::string& path);
  ~CompressedText();
  CompressedText(const CompressedText&) = delete;
  CompressedText& operator=(const CompressedText&) = delete;

  // The text, decompressed. Reading it throws PrepareError naming the file
  // when the compressed data are damaged, and when the file is a tar
  // archive (a folder packed whole, to be unpacked first).
  std::istream& Stream() { return stream_; }

  // Whether the file is gzipped.
  bool Compressed() const;

 private:
  class Buffer : public std::streambuf {
   public:
    Buffer(BGZF* file, const std::string& path, HtsLogCapture& log) : file_(file), path_(path), log_(log) {}

   protected:
    int_type underflow() override;

   private:
    BGZF* file_;
    const std::string& path_;
    HtsLogCapture& log_;
    bool started_ = false;
    std::array<char, 1 << 16> bytes_{};
  };

  std::string path_;
  HtsLogCapture log_;
  BGZF* file_ = nullptr;
  Buffer buffer_;
  std::istream stream_;
};

}  // namespace veltro::prepare

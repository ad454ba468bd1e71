/*
 * Captures what htslib writes to standard error by swapping the descriptor for a temporary file,
 * and returns it as one line fit for an error message.
 */
#include "prepare/hts_log.h"

#include <htslib/hts.h>
#include <unistd.h>

namespace veltro::prepare {
namespace {

constexpr std::size_t kLongest = 500;  // characters of messages kept; htslib may quote a whole line

}  // namespace

HtsLogCapture::HtsLogCapture() {
  std::fflush(stderr);
  file_ = std::tmpfile();
  if (file_ == nullptr) return;
  savedStderr_ = dup(STDERR_FILENO);
  if (savedStderr_ < 0 || dup2(fileno(file_), STDERR_FILENO) < 0) {
    if (savedStderr_ >= 0) close(savedStderr_);
    // The value -1 tells Messages and the destructor that standard error was not redirected.
    savedStderr_ = -1;
    return;
  }
  hts_set_log_level(HTS_LOG_ERROR);
}

HtsLogCapture::~HtsLogCapture() {
  hts_set_log_level(HTS_LOG_OFF);
  if (savedStderr_ >= 0) {
    // Must come before dup2, or text still buffered would go to the restored standard error.
    std::fflush(stderr);
    dup2(savedStderr_, STDERR_FILENO);
    close(savedStderr_);
  }
  if (file_ != nullptr) std::fclose(file_);
}

std::string HtsLogCapture::Messages() {
  if (savedStderr_ < 0) return "";
  std::fflush(stderr);
  std::string text, line;
  std::rewind(file_);
  const auto add = [&] {
    const std::size_t prefix = line.find("] ");
    if (line.rfind("[", 0) == 0 && prefix != std::string::npos) line.erase(0, prefix + 2);
    if (!line.empty() && text.size() < kLongest) text += (text.empty() ? "" : "; ") + line;
    line.clear();
  };
  for (int c; (c = std::fgetc(file_)) != EOF;) {
    if (c == '\n') {
      add();
    } else {
      line += static_cast<char>(c);
    }
  }
  // Takes in a last line that has no newline.
  add();
  // After dup2 standard error shares this file's offset, which rewind moved; back at the end,
  // later messages are appended.
  std::fseek(file_, 0, SEEK_END);
  return text.size() <= kLongest ? text : text.substr(0, kLongest) + "...";
}

std::string HtsSays(const std::string& messages) { return messages.empty() ? "" : ": htslib says: " + messages; }

}  // namespace veltro::prepare

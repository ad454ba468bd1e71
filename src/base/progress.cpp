/*
 * Draws one status line that keeps overwriting itself: the constructor prints 0%, Step() redraws
 * it with a percentage and a time estimate, and the destructor erases it. A null terminal turns
 * all output off.
 */
#include "base/progress.h"

#include <unistd.h>

namespace veltro {

std::FILE* ProgressTerminal() { return isatty(STDERR_FILENO) == 1 ? stderr : nullptr; }

Progress::Progress(std::FILE* terminal, std::string label, long total)
    : terminal_(terminal), label_(std::move(label)), total_(total), start_(std::chrono::steady_clock::now()) {
  if (terminal_ == nullptr) return;
  std::fprintf(terminal_, "\r%s: 0%%", label_.c_str());
  std::fflush(terminal_);
  shown_ = start_;
}

Progress::~Progress() {
  if (terminal_ == nullptr) return;
  std::fprintf(terminal_, "\r\033[K");
  std::fflush(terminal_);
}

void Progress::Step() {
  ++done_;
  if (terminal_ == nullptr || total_ <= 0) return;
  const auto now = std::chrono::steady_clock::now();
  if (done_ < total_ && now - shown_ < std::chrono::milliseconds(100)) return;
  shown_ = now;
  const double elapsed = std::chrono::duration<double>(now - start_).count();
  // Mean time per finished step times the steps left: 4 s for 2 of 10 steps gives 2 * 8 = 16 s.
  const double left = elapsed / static_cast<double>(done_) * static_cast<double>(total_ - done_);
  std::fprintf(terminal_, "\r%s: %3ld%%, about %.0f s left\033[K", label_.c_str(), done_ * 100 / total_, left);
  std::fflush(terminal_);
}

}  // namespace veltro

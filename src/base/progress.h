// Progress of a long phase (percentage and estimated time left) on the
// terminal. It goes to standard error only when that is a terminal, so the
// console text of a batch run and everything it writes stay exactly as they
// are. Callers report coarse steps (a group member, a replicate).
#pragma once

#include <chrono>
#include <cstdio>
#include <string>

namespace veltro {

// Standard error when it is a terminal, else nullptr (no progress at all).
std::FILE* ProgressTerminal();

class Progress {
 public:
  // Shows "label: 0%" on terminal (nothing when terminal is nullptr).
  Progress(std::FILE* terminal, std::string label, long total);
  // Clears the line when the phase is over.
  ~Progress();
  Progress(const Progress&) = delete;
  Progress& operator=(const Progress&) = delete;

  // One more step done; redraws at most ten times a second.
  void Step();

 private:
  std::FILE* terminal_;
  std::string label_;
  long total_;
  long done_ = 0;
  std::chrono::steady_clock::time_point start_, shown_;
};

}  // namespace veltro

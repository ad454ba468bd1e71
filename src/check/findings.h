// The problems `veltro check` finds: each one printed once, with its count
// and what to change, in place of the per-value messages of a run.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace veltro::check {

enum class Severity {
  kError,    // the run would stop, or go on to meaningless numbers
  kWarning,  // the run would start cleanly, but something deserves a look
};

struct Finding {
  Severity severity;
  std::string file;  // the file the problem is in
  std::string what;  // what is wrong, with its count
  std::string fix;   // what to change
};

struct Findings {
  std::vector<Finding> list;

  void Error(const std::string& file, const std::string& what, const std::string& fix) {
    list.push_back({Severity::kError, file, what, fix});
  }
  void Warning(const std::string& file, const std::string& what, const std::string& fix) {
    list.push_back({Severity::kWarning, file, what, fix});
  }
};

// Prints every finding as
//   error: FILE: WHAT
//     fix: FIX
// then a closing line with the counts. Returns the exit status of the check:
// 0 when there is no error (warnings alone leave it 0), else 1.
int PrintFindings(const Findings& findings, std::FILE* out);

// "1 line", "3 lines": a count with its noun, plural from 2 on.
std::string Count(long long count, const char* noun, const char* plural);

}  // namespace veltro::check

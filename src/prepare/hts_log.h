// htslib reports why it failed only on standard error, which a run keeps for
// progress. An HtsLogCapture sends htslib's error messages to a temporary
// file for its lifetime instead, so that a refusal can quote them.
#pragma once

#include <cstdio>
#include <string>

namespace veltro::prepare {

class HtsLogCapture {
 public:
  // Raises htslib's log level to errors and points standard error (the
  // descriptor, which htslib writes through) at a temporary file. When
  // that cannot be done, nothing is captured and htslib stays silent.
  HtsLogCapture();
  // Restores standard error and silences htslib again.
  ~HtsLogCapture();
  HtsLogCapture(const HtsLogCapture&) = delete;
  HtsLogCapture& operator=(const HtsLogCapture&) = delete;

  // What htslib wrote so far, one message per line joined by "; ", each
  // without its "[E::function] " prefix, cut at about 500 characters;
  // empty when it wrote nothing.
  std::string Messages();

 private:
  std::FILE* file_ = nullptr;
  int savedStderr_ = -1;
};

// The text, prefixed with ": htslib says: ", or nothing when it is empty.
std::string HtsSays(const std::string& messages);

}  // namespace veltro::prepare

// Helpers for unit tests: text held in memory as a stream, and the console
// output and exit status of a call.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "base/kill.h"

namespace veltro::testing_support {

// A read-only stream over the given text, closed when it goes out of scope.
class TextStream {
 public:
  explicit TextStream(const std::string& text) : file_(std::tmpfile()) {
    std::fwrite(text.data(), 1, text.size(), file_);
    std::rewind(file_);
  }
  ~TextStream() { std::fclose(file_); }
  TextStream(const TextStream&) = delete;
  TextStream& operator=(const TextStream&) = delete;
  std::FILE* get() const { return file_; }

  // What is left unread.
  std::string Rest() {
    std::string rest;
    for (int c; (c = std::fgetc(file_)) != EOF;) rest.push_back(static_cast<char>(c));
    return rest;
  }

 private:
  std::FILE* file_;
};

struct CallResult {
  std::string output;  // everything printed on standard output
  bool ended = false;  // the call ended the run
  int status = 0;      // its exit status, when it did
};

// Runs body, capturing standard output and an end of the run.
template <class Body>
CallResult RunCaptured(Body&& body) {
  CallResult result;
  std::fflush(stdout);
  ::testing::internal::CaptureStdout();
  try {
    body();
  } catch (const RunExit& exit) {
    result.ended = true;
    result.status = exit.status;
  } catch (const DeferredFailure& failure) {
    // What main does with it: the message, then the end of the run.
    try {
      Kill(failure);
    } catch (const RunExit& exit) {
      result.ended = true;
      result.status = exit.status;
    }
  }
  std::fflush(stdout);
  result.output = ::testing::internal::GetCapturedStdout();
  return result;
}

}  // namespace veltro::testing_support

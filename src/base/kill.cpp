/*
 * Ends runs by exception, so destructors still run on the way up; FailLater alone throws without
 * flushing.
 */
#include "base/kill.h"

#include <cstdio>
#include <utility>

namespace veltro {

void EndRun(int status) {
  std::fflush(stdout);
  throw RunExit{status};
}

void Kill() {
  std::printf("\nExiting the program due to error(s) listed above.\n\n");
  EndRun(1);
}

void FailLater(std::string message) { throw DeferredFailure{std::move(message)}; }

void Kill(const DeferredFailure& failure) {
  // fputs, not printf, since the message may hold a '%'.
  std::fputs(failure.message.c_str(), stdout);
  Kill();
}

void OutOfMemory() {
  std::printf("Error in assigning memory (not enough space?)\n");
  Kill();
}

}  // namespace veltro

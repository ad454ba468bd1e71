// Interruption by SIGINT or SIGTERM. While an InterruptionWatch lives, both
// signals are blocked in every thread the process starts afterwards and are
// taken by one watcher thread instead of a handler, so that what follows a
// signal need not be async-signal-safe: the watcher waits for the console
// (stdout's lock), flushes it, prints
//   "\nThe run was interrupted by SIGINT and did not complete.\n"
// (or SIGTERM), removes the registry's temporaries in progress, and ends the
// process with status 130 (SIGINT) or 143 (SIGTERM), the statuses of a
// process killed by those signals. Completed outputs stay, and the run log
// says the run was interrupted. Where no thread can be started (a tight
// address-space limit), there is no watcher: the signals keep their default
// action and end the process at once, temporaries and all, and the command
// goes on as it would with one.
#pragma once

#include <atomic>
#include <csignal>
#include <thread>

#include "base/output_file.h"
#include "driver/run_recorder.h"

namespace veltro {

class InterruptionWatch {
 public:
  // Create before any other thread, so that all of them inherit the mask.
  // recorder: the run log told of the interruption; null for a command that
  // keeps no run log.
  InterruptionWatch(OutputRegistry& registry, RunRecorder* recorder);
  // Stops the watcher and restores the signal mask of the calling thread.
  ~InterruptionWatch();
  InterruptionWatch(const InterruptionWatch&) = delete;
  InterruptionWatch& operator=(const InterruptionWatch&) = delete;

 private:
  void Watch();

  OutputRegistry& registry_;
  RunRecorder* recorder_;
  sigset_t signals_;
  sigset_t previousMask_;
  std::atomic<bool> stopping_{false};
  std::thread watcher_;
};

}  // namespace veltro

#include "driver/interruption.h"

#include <pthread.h>
#include <unistd.h>

#include <cstdio>
#include <system_error>

namespace veltro {

InterruptionWatch::InterruptionWatch(OutputRegistry& registry, RunRecorder* recorder)
    : registry_(registry), recorder_(recorder) {
  sigemptyset(&signals_);
  sigaddset(&signals_, SIGINT);
  sigaddset(&signals_, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &signals_, &previousMask_);
  try {
    watcher_ = std::thread([this] { Watch(); });
  } catch (const std::system_error&) {
    pthread_sigmask(SIG_SETMASK, &previousMask_, nullptr);
  }
}

InterruptionWatch::~InterruptionWatch() {
  if (!watcher_.joinable()) return;
  stopping_ = true;
  pthread_kill(watcher_.native_handle(), SIGTERM);
  watcher_.join();
  pthread_sigmask(SIG_SETMASK, &previousMask_, nullptr);
}

void InterruptionWatch::Watch() {
  int signal = 0;
  while (sigwait(&signals_, &signal) != 0) {
  }
  if (stopping_) return;
  // Taking stdout's lock waits for a message being printed to finish, so the
  // console ends with whole lines.
  flockfile(stdout);
  std::fflush(stdout);
  std::printf("\nThe run was interrupted by %s and did not complete.\n", signal == SIGINT ? "SIGINT" : "SIGTERM");
  std::fflush(stdout);
  // The log first: once the registry is closed to new files it cannot be written.
  if (recorder_ != nullptr) {
    recorder_->Ended(128 + signal, signal == SIGINT ? "interrupted by SIGINT" : "interrupted by SIGTERM");
  }
  registry_.RemoveUnfinished();
  _exit(128 + signal);
}

}  // namespace veltro

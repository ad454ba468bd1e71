// The run's only way to stop early. Every phase that meets a fatal error prints
// its own message and calls Kill; main catches the RunExit and returns its
// status, so standard output is flushed and nothing is left half-done.
#pragma once

#include <string>

namespace veltro {

// Thrown to end the run; main returns status.
struct RunExit {
  int status;
};

// Prints "\nExiting the program due to error(s) listed above.\n\n" and ends the
// run with status 1.
[[noreturn]] void Kill();

// Ends the run with the given status and no message of its own, for the
// results-file converter, which reports its own errors.
[[noreturn]] void EndRun(int status);

// A fatal error met in work that may run on any thread: its message must wait
// until the console text of the run reaches that work (results are committed
// in run order). Whoever ends the run prints the message, then Kill's text.
struct DeferredFailure {
  std::string message;
};

// Throws a DeferredFailure with the message; prints nothing.
[[noreturn]] void FailLater(std::string message);

// Prints the failure's message, then ends the run through Kill.
[[noreturn]] void Kill(const DeferredFailure& failure);

// Prints "Error in assigning memory (not enough space?)\n" and calls Kill.
[[noreturn]] void OutOfMemory();

}  // namespace veltro

// How every step of `veltro prepare` reports bad input: it throws a
// PrepareError whose message names the file, the line or record and the value,
// what was expected and what was found. RunPrepare prints it and ends with
// status 1 before anything is written.
#pragma once

#include <stdexcept>
#include <string>
#include <system_error>

namespace veltro::prepare {

struct PrepareError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// ": " and the system's text for an errno value, to end a message about a
// system call that failed: "cannot write out/genotypes: No space left on device".
inline std::string SystemReason(int error) { return ": " + std::generic_category().message(error); }

}  // namespace veltro::prepare

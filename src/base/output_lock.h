// An exclusive hold on the outputs of one OUTFILE, so that two runs in one
// folder cannot mix their series. The hold is a lock file beside the outputs
// (OUTFILE.lock), locked with flock(2) while the run goes on and holding the
// holder's process id as text, for the message of a run refused. The kernel
// drops the lock when the process ends, however it ends, so a file left by a
// killed run does not block the next one.
#pragma once

#include <string>

namespace veltro {

class OutputLock {
 public:
  OutputLock() = default;
  // Removes the lock file and releases it, when held.
  ~OutputLock();
  OutputLock(const OutputLock&) = delete;
  OutputLock& operator=(const OutputLock&) = delete;

  // Creates (or opens) the file name and locks it without waiting. Returns
  // "" when the lock is held, or when the file cannot be created at all (a
  // folder closed to new files: the run goes on unguarded, as before).
  // Returns a message naming the file and the other holder's process id
  // when another process holds it.
  std::string Take(const std::string& name);

 private:
  int descriptor_ = -1;
  std::string name_;
};

}  // namespace veltro

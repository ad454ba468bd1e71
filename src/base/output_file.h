// Output files written whole or not at all. An OutputFile writes under a
// temporary name beside its final name ("NAME.tmp.PID", NAME cut short where
// the whole would be longer than a file name may be) and renames it into
// place on Commit, so a run that stops early never leaves a file cut short or
// a new file that looks complete. The run's OutputRegistry knows the
// temporaries in progress (removed when the run is interrupted) and the files
// completed, in order, for whoever reports on the run.
#pragma once

#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

namespace veltro {

// The files of one run. Thread-safe: the interruption watcher reads it while
// the run writes.
class OutputRegistry {
 public:
  // Creates the temporary (write-only, truncated, mode 0666 less the umask)
  // and records it; returns its descriptor, or -1 when it cannot be created.
  int Create(const std::string& temporary);
  // Creates a temporary folder from a mkdtemp pattern (its trailing XXXXXX
  // filled in place) and records it; false when it cannot be created.
  bool CreateFolder(std::string& pattern);
  // The temporary has been renamed into place as name.
  void Complete(const std::string& temporary, const std::string& name);
  // The temporary is gone without becoming a file.
  void Abandon(const std::string& temporary);
  // Removes every temporary still in progress (a file, or a folder with its
  // contents); for the interruption path, where the run will not finish them.
  // No temporary can be created after it, so none appears before the process
  // ends.
  void RemoveUnfinished();
  // The final names of the files completed, in the order they were completed.
  std::vector<std::string> Written() const;
  // The registry as a lock (for std::lock_guard): while it is held,
  // RemoveUnfinished waits, so that a temporary folder renamed into place is
  // never removed halfway. The holder calls no other method meanwhile.
  void lock() { mutex_.lock(); }
  void unlock() { mutex_.unlock(); }

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> inProgress_;
  std::vector<std::string> written_;
  bool closed_ = false;  // by RemoveUnfinished
};

class OutputFile {
 public:
  // Opens a temporary for name. The open fails (stream() is null) when name
  // is a folder, when name exists but may not be written (a read-only file),
  // or when the temporary cannot be created beside it. A name that is a link
  // is written through: the file it points to is replaced. An existing file
  // keeps its permissions; a new one gets those of a newly created file. A
  // device or pipe (a link to /dev/null) is written directly, without a
  // temporary, and so is an existing writable file in a folder where no new
  // file may be created.
  OutputFile(const std::string& name, OutputRegistry& registry);
  // Removes the temporary unless it was committed.
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  std::FILE* stream() const { return stream_; }

  // Flushes and closes the temporary and renames it to the final name.
  // Returns false, and removes the temporary, when any write, the close or
  // the rename failed; the final name is then untouched.
  bool Commit();

 private:
  void Discard();

  OutputRegistry& registry_;
  std::string name_;       // as given, for the registry
  std::string target_;     // the file replaced: name with links followed
  std::string temporary_;  // beside target_
  std::FILE* stream_ = nullptr;
};

// Writes text whole as name through an OutputFile and prints "Output
// \"NAME\" created.\n". When the file cannot be created it prints "Unable to
// create the output file \"NAME\".\n", when a write, the close or the rename
// fails "Unable to write the output file \"NAME\".\n"; either ends the run
// through Kill, the final name untouched.
void SaveWholeFile(const std::string& name, const std::string& text, OutputRegistry& registry);

}  // namespace veltro

// Output files written whole or not at all. An OutputFile writes under a
// temporary name beside its final name ("NAME.tmp.PID", NAME cut short where
// the whole would be longer than a file name may be) and renames it into
// place on Commit, so a run that stops early never leaves a file cut short or
// a new file that looks complete. The run's OutputRegistry knows the
// temporaries in progress (removed when the run is interrupted) and the files
// completed, in order, with the size and CRC-32 of the bytes written to each,
// for whoever reports on the run: a digest taken from the bytes as they go
// out cannot vouch for a file that another process replaced since.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace veltro {

// A completed output and the bytes written to it.
struct WrittenFile {
  std::string name;         // as the writer named it
  std::uint64_t bytes = 0;  // how many were written
  std::uint32_t crc32 = 0;  // their CRC-32
};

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
  // The temporary has been renamed into place as file.name ("" when it was
  // written in place).
  void Complete(const std::string& temporary, const WrittenFile& file);
  // The temporary is gone without becoming a file.
  void Abandon(const std::string& temporary);
  // Removes every temporary still in progress (a file, or a folder with its
  // contents); for the interruption path, where the run will not finish them.
  // No temporary can be created after it, so none appears before the process
  // ends.
  void RemoveUnfinished();
  // The files completed, in the order they were completed.
  std::vector<WrittenFile> Written() const;
  // The registry as a lock (for std::lock_guard): while it is held,
  // RemoveUnfinished waits, so that a temporary folder renamed into place is
  // never removed halfway. The holder calls no other method meanwhile.
  void lock() { mutex_.lock(); }
  void unlock() { mutex_.unlock(); }

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> inProgress_;
  std::vector<WrittenFile> written_;
  bool closed_ = false;  // by RemoveUnfinished
};

class OutputFile {
 public:
  // Opens a temporary for name. The open fails (stream() is null) when name
  // is a folder, when name exists but may not be written (a read-only file),
  // or when the temporary cannot be created beside it. A name that is a link
  // to a file (or to nothing) is itself replaced by the new file: what it
  // points to, perhaps outside the folder, stays as it was. An existing file
  // keeps its permissions (a link's replacement those of the file it pointed
  // to); a new one gets those of a newly created file. A device or pipe (a
  // link to /dev/null) is written directly, without a temporary, and so is an
  // existing writable file, not a link, in a folder where no new file may be
  // created.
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
  // The stream's own write and close: every byte goes to descriptor_ and
  // into the digest.
  static ssize_t WriteOut(void* file, const char* data, std::size_t size);
  static int CloseOut(void* file);
  void Open(int descriptor);
  void Discard();

  OutputRegistry& registry_;
  std::string name_;       // the name replaced, and the registry's
  std::string temporary_;  // beside name_; empty when writing in place
  int descriptor_ = -1;
  std::uint64_t bytes_ = 0;
  std::uint32_t crc32_ = 0;
  std::FILE* stream_ = nullptr;
};

// Writes text whole as name through an OutputFile and prints "Output
// \"NAME\" created.\n". When the file cannot be created it prints "Unable to
// create the output file \"NAME\".\n", when a write, the close or the rename
// fails "Unable to write the output file \"NAME\".\n"; either ends the run
// through Kill, the final name untouched.
void SaveWholeFile(const std::string& name, const std::string& text, OutputRegistry& registry);
// The same for a file written from pieces in turn, none of them copied.
void SaveWholeFile(const std::string& name, const std::vector<std::string_view>& pieces, OutputRegistry& registry);

}  // namespace veltro

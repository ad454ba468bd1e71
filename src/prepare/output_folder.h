// The run folder that --out names, from the start of `veltro prepare` to its
// end. At the start the name is resolved and checked, and the folder found
// there, if any, is recorded. The new folder is written under a temporary
// name beside it and moved into place at the end:
//  - when no folder was found, by a rename that never replaces, so that a
//    folder that appeared meanwhile (another run's) is left alone and this
//    run fails;
//  - when one was found (--force), by renaming it aside, renaming the new
//    folder into place and only then removing the old, so that the name
//    holds the old folder or the new one and an interruption never leaves
//    neither; a folder at the name that is not the one found at the start
//    is never removed.
// The renames hold the output registry's lock, so an interruption (which
// removes the temporaries in progress) waits for them to end.
// When the new folder cannot be moved into place for either reason, it is
// kept under its temporary name, and the message says where.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "base/output_file.h"

namespace veltro::prepare {

// A folder entry as the file system knows it, the same whatever its name.
struct EntryIdentity {
  dev_t device = 0;
  ino_t inode = 0;
};
inline bool operator==(const EntryIdentity& a, const EntryIdentity& b) { return a.device == b.device && a.inode == b.inode; }
inline bool operator!=(const EntryIdentity& a, const EntryIdentity& b) { return !(a == b); }

struct OutputFolder {
  std::string given;            // as on the command line, for messages
  std::filesystem::path path;   // absolute, without ".", ".." or a trailing "/"; links above it resolved
  // The entry there at the start (allowed with --force only); a link to a
  // folder counts as that link.
  std::optional<EntryIdentity> found;
};

// Resolves and checks the name before any input is read, so that a refusal
// comes at once. "DIR/", "DIR/." and "./DIR" name DIR. Throws PrepareError,
// naming the folder, when it is the root folder, when it is or holds the
// working folder or one of the inputs (which replacing it would delete), when
// it exists and is not a folder, and when it exists and force is not set.
OutputFolder ClaimOutputFolder(const std::string& given, bool force, const std::vector<std::string>& inputs);

// The new folder, while it is written under a temporary name.
class StagedFolder {
 public:
  // Creates the empty folder ".NAME.prepare-XXXXXX" beside the target (the
  // parent folders made as needed), in progress in outputs, so that an
  // interruption removes it. Throws PrepareError with the system's reason
  // when it cannot be created.
  StagedFolder(const OutputFolder& target, OutputRegistry& outputs);
  // Removes the folder with its contents unless it was moved into place or kept.
  ~StagedFolder();
  StagedFolder(const StagedFolder&) = delete;
  StagedFolder& operator=(const StagedFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }

  // Moves the folder into the target's place as the file's opening says and
  // records it in outputs as complete. Throws PrepareError when the name
  // holds a folder it may not replace (the folder kept, its name in the
  // message) or when a rename fails (with the system's reason; the folder
  // is then removed, and a folder found at the start is back in place).
  void MoveIntoPlace();

 private:
  // Under the registry's lock: move the folder into place and return "",
  // or return why it is kept; throw PrepareError when a rename fails.
  // ReplaceFound sets old to the name that holds the folder replaced.
  std::string Place();
  std::string ReplaceFound(std::filesystem::path& old);
  [[noreturn]] void Keep(const std::string& reason);

  const OutputFolder& target_;
  OutputRegistry& outputs_;
  std::filesystem::path path_;  // empty once moved into place or kept
};

}  // namespace veltro::prepare

#include "prepare/output_folder.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <mutex>

#include "prepare/prepare_error.h"

namespace veltro::prepare {
namespace {

namespace fs = std::filesystem;

std::optional<EntryIdentity> IdentityOf(const fs::path& path) {
  struct stat entry {};
  if (::lstat(path.c_str(), &entry) != 0) return std::nullopt;
  return EntryIdentity{entry.st_dev, entry.st_ino};
}

// A rename that never replaces: false, errno EEXIST, when to exists.
bool RenameNoReplace(const fs::path& from, const fs::path& to) {
#ifdef RENAME_NOREPLACE
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  if (errno != EINVAL && errno != ENOSYS) return false;
#endif
  // A file system that cannot refuse by itself: a name taken between the
  // look and the rename is the only case this misses.
  if (IdentityOf(to)) {
    errno = EEXIST;
    return false;
  }
  return std::rename(from.c_str(), to.c_str()) == 0;
}

// The name made absolute and normal, a trailing "/" dropped, and the links
// above its last part resolved; the last part itself is what gets replaced.
fs::path Resolved(const std::string& given) {
  fs::path path = fs::absolute(given).lexically_normal();
  if (!path.has_filename() && path != path.root_path()) path = path.parent_path();
  if (!path.has_filename()) return path;
  return fs::weakly_canonical(path.parent_path()) / path.filename();
}

// Whether inner is outer or lies inside it, both absolute and normal.
bool Holds(const fs::path& outer, const fs::path& inner) {
  return std::mismatch(outer.begin(), outer.end(), inner.begin(), inner.end()).first == outer.end();
}

}  // namespace

OutputFolder ClaimOutputFolder(const std::string& given, bool force, const std::vector<std::string>& inputs) {
  OutputFolder folder{given, Resolved(given), std::nullopt};
  if (!folder.path.has_filename()) throw PrepareError("--out " + given + " is the root folder; choose another folder");
  // Following a link at the name too: a link to a folder that holds an input is refused as well.
  const fs::path contents = fs::weakly_canonical(folder.path);
  const fs::path working = fs::current_path();
  if (Holds(contents, working)) {
    throw PrepareError("--out " + given + " is or holds the working folder " + working.string() + "; choose another folder");
  }
  for (const std::string& input : inputs) {
    if (Holds(contents, fs::weakly_canonical(fs::absolute(input)))) {
      throw PrepareError("--out " + given + " is or holds the input " + input + "; choose another folder");
    }
  }
  folder.found = IdentityOf(folder.path);
  if (!folder.found) return folder;
  if (!fs::is_directory(folder.path)) throw PrepareError(given + " exists and is not a folder");
  if (!force) throw PrepareError(given + " exists; give --force to replace it");
  return folder;
}

StagedFolder::StagedFolder(const OutputFolder& target, OutputRegistry& outputs) : target_(target), outputs_(outputs) {
  const fs::path parent = target.path.parent_path();
  std::error_code ignored;
  fs::create_directories(parent, ignored);  // a failure shows as the creation's below
  std::string pattern = (parent / ("." + target.path.filename().string() + ".prepare-XXXXXX")).string();
  if (!outputs.CreateFolder(pattern)) throw PrepareError("cannot create a folder in " + parent.string() + SystemReason(errno));
  path_ = pattern;
}

StagedFolder::~StagedFolder() {
  if (path_.empty()) return;
  std::error_code ignored;
  fs::remove_all(path_, ignored);
  outputs_.Abandon(path_.string());
}

void StagedFolder::MoveIntoPlace() {
  std::string keptBecause;
  fs::path old;
  {
    const std::lock_guard<OutputRegistry> hold(outputs_);
    // An interruption that came first has removed the folder: leave the target alone.
    if (!IdentityOf(path_)) throw PrepareError("the new folder " + path_.string() + " is gone");
    keptBecause = target_.found ? ReplaceFound(old) : Place();
  }
  if (!keptBecause.empty()) Keep(keptBecause);
  std::error_code ignored;
  if (!old.empty()) fs::remove_all(old, ignored);
  outputs_.Complete(path_.string(), WrittenFile{target_.path.string()});
  path_.clear();
}

std::string StagedFolder::Place() {
  if (RenameNoReplace(path_, target_.path)) return "";
  if (errno == EEXIST) return target_.given + " appeared while prepare ran (another run writing there?) and was left as it is";
  throw PrepareError("cannot rename " + path_.string() + " to " + target_.path.string() + SystemReason(errno));
}

std::string StagedFolder::ReplaceFound(fs::path& old) {
  const fs::path aside = path_.string() + ".replaced";
  if (!RenameNoReplace(target_.path, aside)) {
    if (errno == ENOENT) return Place();  // gone since the start: nothing to replace
    throw PrepareError("cannot rename " + target_.path.string() + " to " + aside.string() + SystemReason(errno));
  }
  if (IdentityOf(aside) != target_.found) {
    const bool back = RenameNoReplace(aside, target_.path);
    return target_.given + " is not the folder found at the start (it was replaced while prepare ran) and was left as it is" +
           (back ? "" : ", under the name " + aside.string());
  }
  if (!RenameNoReplace(path_, target_.path)) {
    const int error = errno;
    const std::string moved = RenameNoReplace(aside, target_.path) ? "" : "; the folder found there is now " + aside.string();
    if (error == EEXIST) return target_.given + " was taken while prepare ran" + moved;
    throw PrepareError("cannot rename " + path_.string() + " to " + target_.path.string() + SystemReason(error) + moved);
  }
  // The old folder takes the staged folder's name, which is still in
  // progress, so that an interruption while it is removed removes the rest.
  old = std::rename(aside.c_str(), path_.c_str()) == 0 ? path_ : aside;
  return "";
}

void StagedFolder::Keep(const std::string& reason) {
  // No longer the registry's to remove.
  outputs_.Abandon(path_.string());
  const std::string kept = path_.string();
  path_.clear();
  throw PrepareError(reason + "; the new folder is kept as " + kept);
}

}  // namespace veltro::prepare

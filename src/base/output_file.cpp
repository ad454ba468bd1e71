#include "base/output_file.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "base/kill.h"

namespace veltro {
namespace {

// The file that writing to name replaces: name itself, or the end of its
// chain of links.
std::string TargetOf(const std::string& name) {
  std::error_code error;
  if (!std::filesystem::is_symlink(name, error)) return name;
  const std::filesystem::path target = std::filesystem::weakly_canonical(name, error);
  return error ? name : target.string();
}

// Whether target, if it exists, is a file this process may replace; an
// existing output that could not be opened for writing is refused as before.
bool MayReplace(const std::string& target) {
  struct stat status;
  if (::stat(target.c_str(), &status) != 0) return true;
  return !S_ISDIR(status.st_mode) && ::access(target.c_str(), W_OK) == 0;
}

// A device or pipe (an output linked to /dev/null, say) is written in place:
// renaming a file over it would replace the device itself.
bool IsSpecial(const std::string& target) {
  struct stat status;
  return ::stat(target.c_str(), &status) == 0 && !S_ISREG(status.st_mode) && !S_ISDIR(status.st_mode);
}

// The temporary beside target: its name with ".tmp.PID" added, cut where
// that would pass the longest file name a folder takes.
std::string TemporaryName(const std::string& target) {
  constexpr std::size_t kLongestName = 255;
  const std::string suffix = ".tmp." + std::to_string(::getpid());
  const std::filesystem::path path(target);
  std::string base = path.filename().string();
  if (base.size() + suffix.size() > kLongestName) base.resize(kLongestName - suffix.size());
  return (path.parent_path() / (base + suffix)).string();
}

void Erase(std::vector<std::string>& names, const std::string& name) {
  names.erase(std::remove(names.begin(), names.end(), name), names.end());
}

}  // namespace

int OutputRegistry::Create(const std::string& temporary) {
  const std::lock_guard<std::mutex> lock(mutex_);
  if (closed_) {
    errno = ECANCELED;
    return -1;
  }
  const int descriptor = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (descriptor >= 0) inProgress_.push_back(temporary);
  return descriptor;
}

bool OutputRegistry::CreateFolder(std::string& pattern) {
  const std::lock_guard<std::mutex> lock(mutex_);
  if (closed_) {
    errno = ECANCELED;
    return false;
  }
  if (::mkdtemp(pattern.data()) == nullptr) return false;
  inProgress_.push_back(pattern);
  return true;
}

void OutputRegistry::Complete(const std::string& temporary, const std::string& name) {
  const std::lock_guard<std::mutex> lock(mutex_);
  Erase(inProgress_, temporary);
  written_.push_back(name);
}

void OutputRegistry::Abandon(const std::string& temporary) {
  const std::lock_guard<std::mutex> lock(mutex_);
  Erase(inProgress_, temporary);
}

void OutputRegistry::RemoveUnfinished() {
  const std::lock_guard<std::mutex> lock(mutex_);
  // A temporary folder (of `veltro prepare`) goes with everything in it.
  std::error_code ignored;
  for (const std::string& temporary : inProgress_) std::filesystem::remove_all(temporary, ignored);
  inProgress_.clear();
  closed_ = true;
}

std::vector<std::string> OutputRegistry::Written() const {
  const std::lock_guard<std::mutex> lock(mutex_);
  return written_;
}

OutputFile::OutputFile(const std::string& name, OutputRegistry& registry)
    : registry_(registry), name_(name), target_(TargetOf(name)) {
  if (!MayReplace(target_)) return;
  if (IsSpecial(target_)) {
    stream_ = std::fopen(target_.c_str(), "w");
    return;
  }
  temporary_ = TemporaryName(target_);
  const int descriptor = registry_.Create(temporary_);
  if (descriptor < 0) {
    // A folder closed to new files may still hold a writable output; it is
    // rewritten in place, as without temporaries.
    const bool folderClosed = errno == EACCES || errno == EPERM;
    temporary_.clear();
    if (folderClosed && ::access(target_.c_str(), W_OK) == 0) stream_ = std::fopen(target_.c_str(), "w");
    return;
  }
  struct stat existing;
  if (::stat(target_.c_str(), &existing) == 0) ::fchmod(descriptor, existing.st_mode & 07777);
  stream_ = ::fdopen(descriptor, "w");
  if (stream_ == nullptr) {
    ::close(descriptor);
    Discard();
  }
}

OutputFile::~OutputFile() {
  if (stream_ != nullptr) {
    std::fclose(stream_);
    stream_ = nullptr;
    Discard();
  }
}

void OutputFile::Discard() {
  if (temporary_.empty()) return;
  ::unlink(temporary_.c_str());
  registry_.Abandon(temporary_);
}

bool OutputFile::Commit() {
  if (stream_ == nullptr) return false;
  const bool written = std::fflush(stream_) == 0 && std::ferror(stream_) == 0;
  const bool closed = std::fclose(stream_) == 0;
  stream_ = nullptr;
  if (!written || !closed || (!temporary_.empty() && std::rename(temporary_.c_str(), target_.c_str()) != 0)) {
    Discard();
    return false;
  }
  registry_.Complete(temporary_, name_);
  return true;
}

void SaveWholeFile(const std::string& name, const std::string& text, OutputRegistry& registry) {
  OutputFile file(name, registry);
  if (file.stream() == nullptr) {
    std::printf("Unable to create the output file \"%s\".\n", name.c_str());
    Kill();
  }
  std::fwrite(text.data(), 1, text.size(), file.stream());
  if (!file.Commit()) {
    std::printf("Unable to write the output file \"%s\".\n", name.c_str());
    Kill();
  }
  std::printf("Output \"%s\" created.\n", name.c_str());
}

}  // namespace veltro

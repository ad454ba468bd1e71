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

#include "base/crc32.h"
#include "base/kill.h"

namespace veltro {
namespace {

bool IsLink(const std::string& name) {
  struct stat status;
  return ::lstat(name.c_str(), &status) == 0 && S_ISLNK(status.st_mode);
}

// Whether name, if it exists, may be replaced: never a folder (or a link to
// one); an existing file that could not be opened for writing is refused as
// before, while a link is replaced whatever the mode of what it points to.
bool MayReplace(const std::string& name) {
  struct stat status;
  if (::stat(name.c_str(), &status) != 0) return true;
  return !S_ISDIR(status.st_mode) && (IsLink(name) || ::access(name.c_str(), W_OK) == 0);
}

// A device or pipe (an output linked to /dev/null, say) is written in place:
// renaming a file over it would replace the device itself.
bool IsSpecial(const std::string& name) {
  struct stat status;
  return ::stat(name.c_str(), &status) == 0 && !S_ISREG(status.st_mode) && !S_ISDIR(status.st_mode);
}

// The temporary beside name: its file name with ".tmp.PID" added, cut
// where that would pass the longest file name a folder takes.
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

void OutputRegistry::Complete(const std::string& temporary, const WrittenFile& file) {
  const std::lock_guard<std::mutex> lock(mutex_);
  Erase(inProgress_, temporary);
  written_.push_back(file);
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

std::vector<WrittenFile> OutputRegistry::Written() const {
  const std::lock_guard<std::mutex> lock(mutex_);
  return written_;
}

OutputFile::OutputFile(const std::string& name, OutputRegistry& registry) : registry_(registry), name_(name) {
  if (!MayReplace(name_)) return;
  if (IsSpecial(name_)) {
    Open(::open(name_.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC));
    return;
  }
  temporary_ = TemporaryName(name_);
  const int descriptor = registry_.Create(temporary_);
  if (descriptor < 0) {
    // A folder closed to new files may still hold a writable output; it is
    // rewritten in place, as without temporaries. A link there cannot be
    // replaced, and is not written through.
    const bool folderClosed = errno == EACCES || errno == EPERM;
    temporary_.clear();
    if (folderClosed && !IsLink(name_) && ::access(name_.c_str(), W_OK) == 0) {
      Open(::open(name_.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC));
    }
    return;
  }
  struct stat existing;
  if (::stat(name_.c_str(), &existing) == 0) ::fchmod(descriptor, existing.st_mode & 07777);
  Open(descriptor);
  if (stream_ == nullptr) Discard();
}

void OutputFile::Open(int descriptor) {
  if (descriptor < 0) return;
  descriptor_ = descriptor;
  stream_ = ::fopencookie(this, "w", cookie_io_functions_t{nullptr, &OutputFile::WriteOut, nullptr,
                                                           &OutputFile::CloseOut});
  if (stream_ == nullptr) {
    ::close(descriptor_);
    descriptor_ = -1;
  }
}

ssize_t OutputFile::WriteOut(void* cookie, const char* data, std::size_t size) {
  OutputFile& file = *static_cast<OutputFile*>(cookie);
  for (std::size_t done = 0; done < size;) {
    const ssize_t wrote = ::write(file.descriptor_, data + done, size - done);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) return -1;
    const auto* bytes = reinterpret_cast<const unsigned char*>(data + done);
    file.crc32_ = Crc32(file.crc32_, bytes, static_cast<std::size_t>(wrote));
    file.bytes_ += static_cast<std::uint64_t>(wrote);
    done += static_cast<std::size_t>(wrote);
  }
  return static_cast<ssize_t>(size);
}

int OutputFile::CloseOut(void* cookie) {
  OutputFile& file = *static_cast<OutputFile*>(cookie);
  const int closed = ::close(file.descriptor_);
  file.descriptor_ = -1;
  return closed;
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
  // rename replaces a link itself, never what it points to.
  if (!written || !closed || (!temporary_.empty() && std::rename(temporary_.c_str(), name_.c_str()) != 0)) {
    Discard();
    return false;
  }
  registry_.Complete(temporary_, WrittenFile{name_, bytes_, crc32_});
  return true;
}

void SaveWholeFile(const std::string& name, const std::string& text, OutputRegistry& registry) {
  SaveWholeFile(name, std::vector<std::string_view>{text}, registry);
}

void SaveWholeFile(const std::string& name, const std::vector<std::string_view>& pieces, OutputRegistry& registry) {
  OutputFile file(name, registry);
  if (file.stream() == nullptr) {
    std::printf("Unable to create the output file \"%s\".\n", name.c_str());
    Kill();
  }
  for (const std::string_view piece : pieces) std::fwrite(piece.data(), 1, piece.size(), file.stream());
  if (!file.Commit()) {
    std::printf("Unable to write the output file \"%s\".\n", name.c_str());
    Kill();
  }
  std::printf("Output \"%s\" created.\n", name.c_str());
}

}  // namespace veltro

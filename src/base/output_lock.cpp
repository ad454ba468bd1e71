#include "base/output_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace veltro {
namespace {

// Whether descriptor is still the file called name: a holder that ends
// removes the file, and a lock taken on the removed file guards nothing.
bool StillNamed(int descriptor, const std::string& name) {
  struct stat held, named;
  return ::fstat(descriptor, &held) == 0 && ::stat(name.c_str(), &named) == 0 && held.st_dev == named.st_dev &&
         held.st_ino == named.st_ino;
}

// The holder's process id as text, so a refused run can name it.
void RecordHolder(int descriptor) {
  const std::string pid = std::to_string(::getpid()) + "\n";
  const bool recorded = ::ftruncate(descriptor, 0) == 0 &&
                        ::pwrite(descriptor, pid.data(), pid.size(), 0) == static_cast<ssize_t>(pid.size());
  // Without the id the lock still holds; a refused run then names "unknown".
  static_cast<void>(recorded);
}

std::string HolderOf(int descriptor) {
  char text[32] = {};
  const ssize_t got = ::pread(descriptor, text, sizeof text - 1, 0);
  std::string holder = got > 0 ? std::string(text, static_cast<std::size_t>(got)) : "";
  while (!holder.empty() && (holder.back() == '\n' || holder.back() == ' ')) holder.pop_back();
  return holder.empty() ? "unknown" : holder;
}

}  // namespace

OutputLock::~OutputLock() {
  if (descriptor_ < 0) return;
  ::unlink(name_.c_str());
  ::close(descriptor_);
}

std::string OutputLock::Take(const std::string& name) {
  // A holder may remove the file between our open and our lock; then the
  // lock is taken again on the file now named so.
  for (int attempt = 0; attempt < 100; ++attempt) {
    const int descriptor = ::open(name.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (descriptor < 0) return "";
    if (::flock(descriptor, LOCK_EX | LOCK_NB) != 0) {
      const bool held = errno == EWOULDBLOCK;
      const std::string holder = HolderOf(descriptor);
      ::close(descriptor);
      if (!held) return "";
      return "Another run (process " + holder + ") is writing the outputs of this OUTFILE: it holds \"" + name +
             "\". Wait for it to end, or give this run another OUTFILE (-o).";
    }
    if (!StillNamed(descriptor, name)) {
      ::close(descriptor);
      continue;
    }
    RecordHolder(descriptor);
    descriptor_ = descriptor;
    name_ = name;
    return "";
  }
  return "";
}

}  // namespace veltro

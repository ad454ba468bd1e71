/*
 * Maps a regular file for reading, lets a reader give pages back as it goes, and unmaps the file
 * on destruction.
 */
#include "base/mapped_file.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>

namespace veltro {

MappedFile::MappedFile(const std::string& path) {
  const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (descriptor < 0) return;
  struct stat status;
  if (::fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode)) {
    size_ = static_cast<std::size_t>(status.st_size);
    // mmap rejects a length of 0, so an empty file counts as opened with address_ null, which
    // Release and the destructor test for.
    if (size_ == 0) {
      opened_ = true;
    } else {
      void* const address = ::mmap(nullptr, size_, PROT_READ, MAP_PRIVATE, descriptor, 0);
      if (address != MAP_FAILED) {
        address_ = address;
        opened_ = true;
      }
    }
  }
  ::close(descriptor);  // the mapping stays
  if (!opened_) size_ = 0;
}

void MappedFile::Release(const void* at, std::size_t count) const {
  if (address_ == nullptr || count == 0) return;
  const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
  // Rounds outwards: with 4096-byte pages, 100 bytes at address 5000 become 4096 to 8192, so
  // neighbouring bytes are dropped too.
  const auto begin = reinterpret_cast<std::uintptr_t>(at) / page * page;
  const auto end = (reinterpret_cast<std::uintptr_t>(at) + count + page - 1) / page * page;
  // The mapping is read-only, so nothing is lost: an error leaves the pages held.
  ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_DONTNEED);
}

MappedFile::~MappedFile() {
  if (address_ != nullptr) ::munmap(address_, size_);
}

}  // namespace veltro

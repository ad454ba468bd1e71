// A file mapped read-only into memory. Its pages are read as they are
// touched and may be dropped again under memory pressure, so a reader of
// files larger than the memory it may hold can still walk them.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace veltro {

class MappedFile {
 public:
  // Maps the file at path; opened() is false when it is missing, a folder
  // or cannot be mapped. An empty file opens with no bytes.
  explicit MappedFile(const std::string& path);
  ~MappedFile();
  MappedFile(const MappedFile&) = delete;
  MappedFile& operator=(const MappedFile&) = delete;

  bool opened() const { return opened_; }
  // The file's bytes, from a page boundary; valid while this lives.
  std::string_view bytes() const { return {static_cast<const char*>(address_), size_}; }
  // Drops the pages that hold bytes [at, at + count) of the mapping from
  // this process's memory (the whole pages around them, so that a reader
  // walking the file block by block holds one block at a time): touched
  // again, they are read again from the file. Requires the range within
  // bytes(); does nothing for an empty range or an empty file.
  void Release(const void* at, std::size_t count) const;

 private:
  bool opened_ = false;
  void* address_ = nullptr;  // null when nothing is mapped (an empty file)
  std::size_t size_ = 0;
};

}  // namespace veltro

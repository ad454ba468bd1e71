// A C stream closed when it goes out of scope.
#pragma once

#include <cstdio>
#include <memory>

namespace veltro {

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

using FileHandle = std::unique_ptr<std::FILE, FileCloser>;

}  // namespace veltro

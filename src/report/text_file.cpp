/*
 * Reads files through C streams in binary mode, so bytes arrive unconverted, and writes through an
 * OutputFile that is committed after the text.
 */
#include "report/text_file.h"

#include <cstdio>
#include <filesystem>

namespace veltro {

std::string InFolder(const std::string& folder, const std::string& name) {
  // An empty name passes this test, so folder "out" then gives "out/".
  if ((!name.empty() && name[0] == '/') || folder == ".") return name;
  return folder + "/" + name;
}

bool ReadWholeFile(const std::string& path, std::string& text) {
  std::error_code error;
  // On Linux fopen can open a folder for reading, so folders are refused first; the error_code
  // form keeps a failed lookup from throwing.
  if (std::filesystem::is_directory(path, error)) return false;
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return false;
  text.clear();
  char buffer[1 << 16];
  for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, file)) > 0;) text.append(buffer, got);
  // A zero from fread means end or error, and on an error text keeps the part already read.
  const bool read = std::ferror(file) == 0;
  std::fclose(file);
  return read;
}

bool FileStartsWith(const std::string& path, const std::string& prefix) {
  std::error_code error;
  if (std::filesystem::is_directory(path, error)) return false;
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return false;
  std::string head(prefix.size(), '\0');
  const std::size_t got = std::fread(head.data(), 1, head.size(), file);
  std::fclose(file);
  // A file shorter than prefix fails on the count.
  return got == prefix.size() && head == prefix;
}

bool ReplaceFile(const std::string& name, const std::string& text, OutputRegistry& registry) {
  OutputFile file(name, registry);
  if (file.stream() == nullptr) return false;
  const bool written = std::fwrite(text.data(), 1, text.size(), file.stream()) == text.size();
  return file.Commit() && written;
}

}  // namespace veltro

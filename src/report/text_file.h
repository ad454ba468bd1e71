// Whole-file text reads and writes for the report and the run log.
#pragma once

#include <string>

namespace veltro {

// The bytes of the file at path; false when it is missing, a folder or
// unreadable.
bool ReadWholeFile(const std::string& path, std::string& text);

// name inside folder, or name itself when it is an absolute path.
std::string InFolder(const std::string& folder, const std::string& name);

// Writes text to path through a temporary file beside it and a rename, so a
// reader never sees half a file; false (and no file changed) on failure.
bool ReplaceFile(const std::string& path, const std::string& text);

}  // namespace veltro

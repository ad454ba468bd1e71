// Whole-file text reads and writes for the report and the run log.
#pragma once

#include <string>

#include "base/output_file.h"

namespace veltro {

// The bytes of the file at path; false when it is missing, a folder or
// unreadable.
bool ReadWholeFile(const std::string& path, std::string& text);

// Whether the file at path begins with prefix; reads no more than that
// many bytes, so a folder's large unrelated files cost nothing. False when
// it is missing, a folder or unreadable.
bool FileStartsWith(const std::string& path, const std::string& prefix);

// name inside folder; name itself when it is an absolute path or folder is ".".
std::string InFolder(const std::string& folder, const std::string& name);

// Writes text to the file name whole, through an OutputFile of registry;
// false (and the file untouched) on failure.
bool ReplaceFile(const std::string& name, const std::string& text, OutputRegistry& registry);

}  // namespace veltro

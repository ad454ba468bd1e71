// Writes a prepared run folder as a whole: every file goes into a temporary
// folder beside DIR, which is renamed to DIR only when all are written, so a
// failure leaves nothing half-written.
#pragma once

#include <string>
#include <vector>

#include "base/output_file.h"
#include "prepare/prepared_run.h"

namespace veltro::prepare {

// Replaces an existing DIR (CheckFolderFree has allowed it). The temporary
// folder stands in outputs as in progress until it is renamed. Throws
// PrepareError naming the folder or file that could not be written.
void WriteRunFolder(const PreparedRun& run, const std::string& folder, OutputRegistry& outputs);

// Throws PrepareError when DIR exists and force is not set, when it exists
// and is not a folder, or when it is or holds one of the inputs (which
// replacing it would delete); run before the inputs are read, so that a
// refusal comes at once.
void CheckFolderFree(const std::string& folder, bool force, const std::vector<std::string>& inputs);

}  // namespace veltro::prepare

// Writes a prepared run folder as a whole: every file goes into a temporary
// folder beside DIR, which is renamed to DIR only when all are written, so a
// failure leaves nothing half-written.
#pragma once

#include <string>

#include "prepare/prepared_run.h"

namespace veltro::prepare {

// Refuses an existing DIR unless force is set (it is then replaced). Throws
// PrepareError naming the folder or file that could not be written.
void WriteRunFolder(const PreparedRun& run, const std::string& folder, bool force);

// Throws PrepareError when DIR exists and force is not set; run before the
// inputs are read, so that a refusal comes at once.
void CheckFolderFree(const std::string& folder, bool force);

}  // namespace veltro::prepare

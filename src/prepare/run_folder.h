// Writes a prepared run folder as a whole: every file goes into a temporary
// folder beside DIR, which takes DIR's place only when all are written
// (prepare/output_folder.h), so a failure leaves nothing half-written.
#pragma once

#include "base/output_file.h"
#include "prepare/output_folder.h"
#include "prepare/prepared_run.h"

namespace veltro::prepare {

// Writes run into target's place, replacing the folder found there at the
// start (ClaimOutputFolder has allowed it). The temporary folder stands in
// outputs as in progress until it is moved into place. Throws PrepareError
// naming the folder or file that could not be written, with the system's
// reason, or the reason the target's place could not be taken.
void WriteRunFolder(const PreparedRun& run, const OutputFolder& target, OutputRegistry& outputs);

}  // namespace veltro::prepare

// `veltro prepare`: from a PLINK fileset or a VCF, the .Q/.P estimates of a
// clustering run and a genetic map to a run folder in which a plain `veltro`
// runs (two populations) or `veltro multiway` (three to eight).
#pragma once

#include "base/output_file.h"
#include "prepare/prepare_options.h"

namespace veltro::prepare {

// Writes the run folder the options describe. Prints progress and counts on
// standard output; on bad input prints "veltro prepare: MESSAGE" and returns
// 1 with nothing written. Returns 0 when the folder is written. The
// temporary folder is recorded in outputs while it is written, so that an
// interruption removes it.
int RunPrepare(const PrepareOptions& options, OutputRegistry& outputs);

}  // namespace veltro::prepare

// `veltro prepare`: from a PLINK fileset or a VCF, the .Q/.P estimates of a
// two-population clustering run and a genetic map to a run folder in which a
// plain `veltro` runs.
#pragma once

namespace veltro::prepare {

// Runs the command on argv[2..] (argv[1] is "prepare"). Prints progress and
// counts on standard output; on bad input prints "veltro prepare: MESSAGE"
// and returns 1 with nothing written. Returns 0 when the folder is written.
int RunPrepare(int argc, const char* const* argv);

}  // namespace veltro::prepare

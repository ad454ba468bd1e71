// The run folder of `veltro multiway`, read as the analysis reads its own:
// mainparams and extraparams (MAXPOPS is K, 2 to 8), the results file
// converted with K proportions per individual and K frequencies per allele
// (estimates/parser.h), the data file, the allele coding and the estimates.
#pragma once

#include "base/output_file.h"
#include "config/params.h"
#include "multiway_cmd/multiway_options.h"
#include "resampling/ran.h"
#include "run/run_arrays.h"

namespace veltro::multiway {

struct MultiwayFolder {
  Settings settings;  // as the files give them; MAXALLELES and MISSING set by the reading
  RunArrays arrays;   // data, Genotypes, coding and estimates with Retention tabulated from R[0]
  int threads = 1;    // the worker threads the arrays were measured for
};

// Reads the folder in the working directory into folder, printing the
// analysis's messages of the reading. Seeds random with --seed, else as
// RANDOMIZE asks, and takes the draws of the initial ancestry states, so
// that every later draw is where the analysis's would be. Writes the
// estimates file (DATAFILE_ests) through outputs. A problem with any file
// ends the run through Kill (or EndRun), as in the analysis.
void ReadMultiwayFolder(const MultiwayOptions& options, RandomSource& random, OutputRegistry& outputs,
                        MultiwayFolder& folder);

}  // namespace veltro::multiway

// `--generations auto`: the rate r of largest likelihood under the ancestry
// HMM, found as the analysis's --estimate-rate finds it on the prepared
// folder. The HMM's inputs are built from the run in memory with every value
// rounded as the analysis reads it back from the folder's files, so that the
// two searches see the same likelihoods.
#pragma once

#include <string>
#include <vector>

#include "model/rate.h"
#include "prepare/prepared_run.h"

namespace veltro::prepare {

// run.tallies, run.q and run.p must be set; run.generations is not read.
// The members are those of the analysis (cases, and controls when there
// are any), evaluated on the given number of threads.
RateEstimate EstimatePreparedRate(const PreparedRun& run, int threads);

// One line per doubt about the estimate (DoubtsAbout in model/rate.h), each
// starting "Warning: ", saying what was found and what to do; none when the
// estimate stands.
std::vector<std::string> RateWarnings(const RateEstimate& estimate);

}  // namespace veltro::prepare

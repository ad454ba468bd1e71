// The memory the report of a run takes while it is formed, so that the run
// can count it before it starts: a run that ends "All done" must also have
// the memory to write its report.
#pragma once

#include <cstdint>

#include "base/settings.h"

namespace veltro {

// At most the bytes WriteReport holds at once for a run with these settings
// (its per-locus values and texts; see report_memory.cpp for the count).
// Saturates like CountOf for settings beyond any machine.
std::int64_t ReportBytes(const Settings& settings);

// The threads WriteReport forms its texts on at once after a run on several
// threads (after a run on one, it forms them on the calling thread).
int ReportThreads(const Settings& settings);

}  // namespace veltro

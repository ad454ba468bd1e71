// Estimate import: the results-file converter and the estimates file reader.
#pragma once

#include <string>
#include <vector>

#include "config/params.h"
#include "driver/arrays.h"

namespace veltro {

// Converts the clustering program's results file (dataFile + "_f") into the
// estimates file (dataFile + "_ests"). Its own errors end the run with status
// 1 through EndRun, without the Kill message.
void parseKinfoldOut(const std::string& dataFile);

// Reads R, Q and P (allocated by the caller) from the estimates file at path,
// prints the summary and the frequency-sum warnings, and writes "debugdatain".
void ReadParameters(const Settings& settings, const std::string& path, const AlleleCoding& coding,
                    const std::vector<IndividualInfo>& Individuals, Estimates& estimates);

}  // namespace veltro

// What `veltro check` finds in the results file: its line ends and tabs,
// its counts against the data, values that are not numbers or out of range,
// and, when the data file was read, allele codes and marker names that do
// not match it.
#pragma once

#include "base/settings.h"
#include "check/data_scan.h"
#include "check/findings.h"
#include "check/results_scan.h"

namespace veltro::check {

// The results file alone, against the settings.
void CheckResultsFile(const Settings& settings, const ResultsScan& results, Findings& findings);

// Each locus's allele codes and marker name against the data file's; data
// must have been read in the settings' layout.
void CompareWithData(const Settings& settings, const DataScan& data, const ResultsScan& results, Findings& findings);

}  // namespace veltro::check

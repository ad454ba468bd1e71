// What `veltro check` finds in the traits file of --regression: what the run
// refuses when it reads the file and matches it to the data file's
// individuals. The covariate fit, which needs the ancestry estimates the run
// takes from the results file, is left to the run.
#pragma once

#include <string>

#include "base/settings.h"
#include "check/data_scan.h"
#include "check/findings.h"

namespace veltro::check {

// path: the file of --regression. data: the scan of the data file, read
// (dataRead) when it holds the entries the settings call for; without it
// the file is read but not matched.
void CheckRegressionTraits(const Settings& settings, const std::string& path, const DataScan& data, bool dataRead,
                           Findings& findings);

}  // namespace veltro::check

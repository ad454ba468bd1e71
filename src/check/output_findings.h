// What `veltro check` finds among the files a run would write: a name that
// is one of the run's inputs, and series files of an earlier run that this
// run would leave in place beside its own.
#pragma once

#include <string>

#include "base/settings.h"
#include "check/findings.h"

namespace veltro::check {

// mainParams and extraParams: the parameter files the run reads.
void CheckOutputs(const Settings& settings, const std::string& mainParams, const std::string& extraParams,
                  Findings& findings);

}  // namespace veltro::check

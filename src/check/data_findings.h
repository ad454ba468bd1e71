// What `veltro check` finds in the data file: its line ends and byte-order
// mark, its layout against the settings (and which settings fit), and, when
// the layout fits, its fields: letters as alleles, marker-name and distance
// rows swapped, distances in centimorgans, phenotype codes.
#pragma once

#include <string>

#include "base/settings.h"
#include "check/data_scan.h"
#include "check/findings.h"

namespace veltro::check {

// Adds the data file's problems to findings. Returns true when the file
// holds the layout the settings call for, so that its fields were read
// where the reader would read them. In a folder that `veltro prepare` wrote
// (prepared), phenotype -9 is its code for neither group, not a problem.
bool CheckDataFile(const Settings& settings, const DataScan& scan, bool prepared, Findings& findings);

}  // namespace veltro::check

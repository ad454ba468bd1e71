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
// where the reader would read them.
bool CheckDataFile(const Settings& settings, const DataScan& scan, Findings& findings);

}  // namespace veltro::check

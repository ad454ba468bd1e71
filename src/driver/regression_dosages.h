// Where the locus regression takes each scanned member's dosage of
// first-population ancestry from: the genome scan's own posteriors, or with
// --local-ancestry FILE a file of local ancestry (ancestry_io/
// local_ancestry_reader.h) matched to the run folder's samples.tsv and
// markers.tsv. Either way one float per scanned member and locus, members in
// the order of ScannedMembers (regression/regression_members.h).
#pragma once

#include <vector>

#include "base/arrays.h"
#include "config/params.h"
#include "config/run_options.h"

namespace veltro {

// The dosages (DosageOf) from the copies the scan kept, in its group order
// (AppendCopyAncestry's values of the cases, then of the controls with
// WHICHTEST 2, each group in file order); copies is handed back unchanged.
std::vector<float> ScannedDosages(const Settings& settings, const InputData& data, std::vector<float>& copies);

// The dosages of --local-ancestry FILE. A file or folder that cannot give
// them (see the reader) prints why and ends the run through Kill. Prints
// that the null data sets give the regression no threshold then: they
// simulate the run's own ancestry model, not the file's.
std::vector<float> ExternalDosages(const Settings& settings, const RunOptions& options, const InputData& data);

}  // namespace veltro

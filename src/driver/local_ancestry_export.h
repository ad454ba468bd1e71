// --write-local-ancestry: every scanned member's posteriors per locus and
// copy, kept by the genome scan and written as OUTFILE_local_ancestry.vcf.gz
// with its index (ancestry_io/local_ancestry_vcf_writer.h). The VCF names
// each marker and sample as the run folder's markers.tsv and samples.tsv
// (written by `veltro prepare`) do; its samples are the cases in data-file
// order, then the controls.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ancestry_io/prepared_tables.h"
#include "base/arrays.h"
#include "base/output_file.h"
#include "config/option_outputs.h"
#include "config/params.h"
#include "config/run_options.h"

namespace veltro {

// The folder's tables when the option is given (else empty), read before
// the run computes anything: a folder without them, or with tables that do
// not describe NUMLOCI markers and NUMINDS samples, prints why and ends the
// run through Kill.
PreparedTables ReadExportTables(const Settings& settings, const RunOptions& options);

// Entries the kept posteriors take at most: NUMINDS * NUMLOCI * LINES.
std::int64_t ExportedPosteriorCount(const Settings& settings);

// What the run was, for the VCF's header.
struct ExportedRun {
  std::uint32_t seed = 0;
  std::string seedSource;
  int threads = 1;
};

// Writes the export from copies (taken over, not copied): AppendCopyAncestry's values of the cases,
// then of the controls (WHICHTEST 2), each group in data-file order.
void ExportLocalAncestry(const Settings& settings, const OptionOutputNames& names, const InputData& data,
                         const PreparedTables& tables, std::vector<float> copies, const ExportedRun& run,
                         OutputRegistry& outputs);

}  // namespace veltro

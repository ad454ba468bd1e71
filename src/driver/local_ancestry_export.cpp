/*
 * Joins the scan's unnamed posteriors to marker and sample names and hands both to the VCF writer.
 * ReadExportTables runs first and returns the tables that ExportLocalAncestry later needs. The
 * values carry no sample names, so the ID list has to repeat the scan's order exactly.
 */
#include "driver/local_ancestry_export.h"

#include <cstdio>
#include <utility>

#include "ancestry_io/local_ancestry.h"
#include "ancestry_io/local_ancestry_vcf_writer.h"
#include "base/kill.h"
#include "driver/veltro.h"
#include "model/group_scan.h"
#include "report/run_log.h"

namespace veltro {
namespace {

constexpr int kCases = 1;
constexpr int kControls = 0;

// The scanned members' sample IDs in the order the scan kept them.
std::vector<std::string> ScannedSampleIds(const Settings& s, const InputData& data, const PreparedTables& tables) {
  std::vector<std::string> ids;
  for (int phenotype : {kCases, kControls}) {
    // Unless WHICHTEST is 2 the copies hold cases only, and control IDs would name samples that
    // have no values.
    if (phenotype == kControls && s.WHICHTEST != 2) break;
    // The member number n also indexes the sample table, so its rows must follow the data file's
    // order.
    for (int n : GroupMembers(data, phenotype)) ids.push_back(tables.samples[static_cast<std::size_t>(n)].sampleId);
  }
  return ids;
}

}  // namespace

PreparedTables ReadExportTables(const Settings& s, const RunOptions& options) {
  if (!options.writeLocalAncestry) return PreparedTables{};
  try {
    return ReadPreparedTables(s.NUMLOCI, s.NUMINDS);
  } catch (const LocalAncestryError& error) {
    std::printf("Option --write-local-ancestry cannot be used here: %s.\n", error.what());
    Kill();
  }
}

std::int64_t ExportedPosteriorCount(const Settings& s) { return CountOf({s.NUMINDS, s.NUMLOCI, s.LINES}); }

void ExportLocalAncestry(const Settings& s, const OptionOutputNames& names, const InputData& data,
                         const PreparedTables& tables, std::vector<float> copies, const ExportedRun& run,
                         OutputRegistry& outputs) {
  const std::vector<std::string> samples = ScannedSampleIds(s, data, tables);
  CopyAncestry ancestry;
  // Counted from the IDs, not NUMINDS, because controls may be left out and samples that are
  // neither case nor control have no values.
  ancestry.members = static_cast<int>(samples.size());
  ancestry.loci = s.NUMLOCI;
  ancestry.copies = s.LINES;
  ancestry.values = std::move(copies);
  LocalAncestryRun header;
  header.source = std::string("Veltro ") + kVersionText;
  header.records = SettingRecords(s);
  header.records.emplace_back("seed", std::to_string(run.seed) + " (" + run.seedSource + ")");
  header.phased = s.PHASED != 0;
  header.threads = run.threads;
  WriteLocalAncestryVcf(names.localAncestry, names.localAncestryIndex, tables.markers, samples, ancestry, header, outputs);
}

}  // namespace veltro

#include "check/output_findings.h"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <vector>

#include "ancestry_io/local_ancestry.h"
#include "ancestry_io/prepared_tables.h"
#include "config/output_names.h"
#include "report/report.h"

namespace veltro::check {
namespace {

std::vector<std::string> EverySeriesName(const OutputNames& names) {
  return {names.caseAncestry,    names.controlAncestry, names.caseTest,           names.controlTest,
          names.caseControlTest, names.caseExtremes,    names.caseControlExtremes};
}

bool Exists(const std::string& name) {
  std::error_code error;
  return std::filesystem::exists(name, error);
}

}  // namespace

void CheckOutputs(const Settings& s, const RunOptions& options, const std::string& mainParams,
                  const std::string& extraParams, Findings& findings) {
  const std::vector<InputFile> inputs = InputsOfTheRun(s, mainParams, extraParams);
  for (const std::string& collision : OutputCollisions(EveryFileTheRunWrites(s, options), inputs)) {
    findings.Error("OUTFILE " + s.OUTFILE, collision,
                   "choose an OUTFILE (-o) or a data file name whose outputs fall on no input");
  }
  if (options.writeLocalAncestry) {
    try {
      ReadPreparedTables(s.NUMLOCI, s.NUMINDS);
    } catch (const LocalAncestryError& error) {
      findings.Error("--write-local-ancestry", error.what(),
                     "run in a folder written by `veltro prepare` (its markers.tsv and samples.tsv name the markers "
                     "and samples of the export), or leave the option out");
    }
  }
  const OutputNames names = BuildOutputNames(s);
  const std::vector<std::string> written = FilesTheRunWrites(s, names);
  std::string stale;
  long long staleCount = 0;
  for (const std::string& series : EverySeriesName(names)) {
    if (std::find(written.begin(), written.end(), series) != written.end() || !Exists(series)) continue;
    stale += (stale.empty() ? "" : ", ") + series;
    ++staleCount;
  }
  if (staleCount > 0) {
    findings.Warning(stale,
                     Count(staleCount, "series file", "series files") +
                         " of an earlier run that this run would not rewrite would stand beside its own",
                     "move or delete them before the run");
  }
}

}  // namespace veltro::check

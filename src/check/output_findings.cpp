/*
 * Judges a run's output names before the run starts and records what it meets in the caller's
 * Findings, writing no file itself. Names that collide with an input, and prepared tables that
 * fail to load, become errors. Results already on disk that the run would not replace become one
 * warning. The last step compares two name lists: what this run writes, and what a run with the
 * same OUTFILE but wider settings could write.
 */
#include "check/output_findings.h"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <vector>

#include "ancestry_io/local_ancestry.h"
#include "ancestry_io/prepared_tables.h"
#include "config/option_outputs.h"
#include "config/output_names.h"
#include "report/report.h"

namespace veltro::check {
namespace {

// Every series file, and file of a long option, that a run with this OUTFILE
// writes with some groups, EXTREMES and options.
std::vector<std::string> EveryResultName(const Settings& s) {
  // Works on a copy, so OUTFILE and the other settings stay as given while WHICHTEST and EXTREMES
  // are raised to bring in the names that a narrower run leaves out.
  Settings widest = s;
  widest.WHICHTEST = 2;
  widest.EXTREMES = 1;
  RunOptions everyOption;
  everyOption.permutations = 1;
  everyOption.estimateRate = true;
  everyOption.writeLocalAncestry = true;
  std::vector<std::string> names = FilesTheRunWrites(widest, BuildOutputNames(widest));
  const std::vector<std::string> optionFiles =
      FilesTheOptionsWrite(everyOption, widest, BuildOptionOutputNames(widest));
  names.insert(names.end(), optionFiles.begin(), optionFiles.end());
  return names;
}

bool Exists(const std::string& name) {
  std::error_code error;
  // The error_code overload does not throw. A path that cannot be examined gives false and so
  // counts as absent.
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
    // The tables themselves are discarded, since the call is made for its exception alone. A
    // failure becomes a finding and the checks below still run.
    try {
      ReadPreparedTables(s.NUMLOCI, s.NUMINDS);
    } catch (const LocalAncestryError& error) {
      findings.Error("--write-local-ancestry", error.what(),
                     "run in a folder written by `veltro prepare` (its markers.tsv and samples.tsv name the markers "
                     "and samples of the export), or leave the option out");
    }
  }
  const std::vector<std::string> written = EveryFileTheRunWrites(s, options);
  std::string stale;
  long long staleCount = 0;
  for (const std::string& file : EveryResultName(s)) {
    // A name this run writes is passed over even when it exists, because the run replaces it.
    if (std::find(written.begin(), written.end(), file) != written.end() || !Exists(file)) continue;
    stale += (stale.empty() ? "" : ", ") + file;
    ++staleCount;
  }
  if (staleCount > 0) {
    // The joined names go in as the finding's file, so three leftovers give one warning with the
    // count 3, not three warnings.
    findings.Warning(stale,
                     Count(staleCount, "result file", "result files") +
                         " of an earlier run that this run would not rewrite would stand beside its own",
                     "move or delete them before the run");
  }
}

}  // namespace veltro::check

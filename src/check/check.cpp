#include "check/check.h"

#include <cstdio>
#include <string>

#include "base/cores.h"
#include "base/kill.h"
#include "check/data_findings.h"
#include "check/output_findings.h"
#include "check/results_findings.h"
#include "config/command_line.h"
#include "config/params.h"
#include "config/run_options.h"

namespace veltro::check {
namespace {

// The settings as the analysis takes them; their own messages say what is
// wrong when they are refused.
bool ReadSettings(int& argc, char** argv, Settings& settings, RunOptions& options) {
  try {
    options = TakeRunOptions(argc, argv);
    GetParams(argc, argv, settings);
    CheckParamCombinations(settings);
    return true;
  } catch (const RunExit&) {
    return false;
  }
}

}  // namespace

int RunCheck(int argc, char** argv) {
  Findings findings;
  Settings settings;
  RunOptions options;
  if (!ReadSettings(argc, argv, settings, options)) {
    findings.Error(InputFileNames(argc, argv, "-m"), "the settings are refused (see the message above)",
                   "mend the parameter files or the command line as the message says");
    return PrintFindings(findings, stdout);
  }
  const int threads = options.threads > 0 ? options.threads : UsableCores();
  const DataScan data = ScanDataFile(settings, settings.DATAFILE, threads);
  const bool dataRead = CheckDataFile(settings, data, findings);
  const ResultsScan results = ScanResultsFile(settings.DATAFILE + "_f");
  CheckResultsFile(settings, results, findings);
  if (dataRead) CompareWithData(settings, data, results, findings);
  CheckOutputs(settings, options, InputFileNames(argc, argv, "-m"), InputFileNames(argc, argv, "-e"), findings);
  return PrintFindings(findings, stdout);
}

}  // namespace veltro::check

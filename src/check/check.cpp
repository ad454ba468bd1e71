#include "check/check.h"

#include <cstdint>
#include <cstdio>
#include <string>

#include "base/kill.h"
#include "base/memory_limit.h"
#include "check/data_findings.h"
#include "check/output_findings.h"
#include "check/results_findings.h"
#include "config/command_line.h"
#include "config/params.h"
#include "config/run_options.h"
#include "run/run_arrays.h"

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

std::string Megabytes(std::int64_t bytes) { return std::to_string((bytes + 999999) / 1000000) + " MB"; }

// The memory check the run makes before it reads the data file: the run
// goes on with the threads that fit, and stops when not even one does.
void CheckMemory(const Settings& s, int threads, const KeptAncestry& kept, const std::string& mainParams,
                 Findings& findings) {
  if (ThreadsThatFit(s, threads, kept) > 0) return;
  findings.Error(mainParams,
                 "the run's arrays (NUMINDS " + std::to_string(s.NUMINDS) + ", NUMLOCI " + std::to_string(s.NUMLOCI) +
                     ", MCREPS " + std::to_string(s.MCREPS) + ") need " + Megabytes(RunBytes(s, 1, kept)) +
                     " on one thread where this process may use " + Megabytes(MemoryLeft(0)) +
                     "; the run would stop before reading the data file",
                 "check NUMINDS and NUMLOCI against the data file, or run where more memory is available");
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
  const int threads = WorkerThreads(options);
  CheckMemory(settings, threads, WhatTheScanKeeps(options), InputFileNames(argc, argv, "-m"), findings);
  const DataScan data = ScanDataFile(settings, settings.DATAFILE, threads);
  const bool dataRead = CheckDataFile(settings, data, findings);
  const ResultsScan results = ScanResultsFile(settings.DATAFILE + "_f");
  CheckResultsFile(settings, results, findings);
  if (dataRead) CompareWithData(settings, data, results, findings);
  CheckOutputs(settings, options, InputFileNames(argc, argv, "-m"), InputFileNames(argc, argv, "-e"), findings);
  return PrintFindings(findings, stdout);
}

}  // namespace veltro::check

// The readable results of a run, built from its folder's files on disk: the
// results table, the summary, the plots and the HTML page, each named after
// OUTFILE: _results.tsv, _summary.txt, _manhattan_KEY.svg per statistic,
// _qq.svg and _report.html. The analysis writes them when it completes and
// "veltro report" writes them again later, through the same function.
#pragma once

#include <string>
#include <vector>

#include "base/output_file.h"
#include "base/settings.h"
#include "config/run_options.h"

namespace veltro {

// What WriteReport did.
struct ReportOutcome {
  std::string problem;               // "": every file written; else what stopped it, naming the file
  bool unwritable = false;           // the problem is a report file that could not be written
  std::vector<std::string> written;  // the names written, relative to the folder, in order
};

// Writes the report of the run whose log is logName (relative to folder),
// each file through registry. When the run's files cannot be read as the log
// says, nothing is written; when a report file cannot be written, those
// before it stay written and the rest are not tried.
ReportOutcome WriteReport(const std::string& folder, const std::string& logName, OutputRegistry& registry);

// The run log and every file WriteReport writes for a run with these
// settings, in that order.
std::vector<std::string> ReportFileNames(const Settings& settings);

// Every name a run with these settings and options writes, so that the run
// and `veltro check` can refuse names that would overwrite an input: the
// estimates file, the dump and the series, the options' files, the report's
// files and the output lock.
std::vector<std::string> EveryFileTheRunWrites(const Settings& settings, const RunOptions& options);

// "veltro report [DIR [OUTFILE]]": the report of the run logged in DIR (the
// working folder by default) as OUTFILE.log; without OUTFILE, of the one run
// log in DIR. Prints the files written and returns 0, or prints what is wrong
// and returns 1. Every file goes through registry, so that an interruption
// can remove the temporary in progress.
int ReportCommand(int argc, char** argv, OutputRegistry& registry);

}  // namespace veltro

// The readable results of a run, built from its folder's files on disk: the
// results table, the summary, the plots and the HTML page, each named after
// OUTFILE: _results.tsv, _summary.txt, _manhattan_KEY.svg per statistic,
// _qq.svg and _report.html. The analysis writes them when it completes and
// "veltro report" writes them again later, through the same function.
#pragma once

#include <string>
#include <vector>

#include "base/command_words.h"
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

// The command line of "veltro report [DIR [OUTFILE]]".
struct ReportOptions {
  std::string folder = ".";  // DIR: the folder of the run
  std::string outfile;       // OUTFILE of the run; "": the one run log in the folder
};

// Parses the words after "report". Throws UsageError for a word beginning
// with "--" (there are no options but --help and --version) and for more
// than two words.
ReportOptions ParseReportOptions(const CommandWords& words);

// The report of the run logged in options.folder as OUTFILE.log; without
// OUTFILE, of the one run log there. Prints the files written and returns 0,
// or prints what is wrong and returns 1. Every file goes through registry,
// so that an interruption can remove the temporary in progress.
int RunReport(const ReportOptions& options, OutputRegistry& registry);

// The --help text.
const char* ReportUsage();

}  // namespace veltro

/*
 * Writes the readable files of a finished run from what its folder holds, and serves the "report"
 * command. RunReport picks the log and hands it to WriteReport, which loads the results, forms
 * every text in memory and only then starts writing. Names and texts are built separately and
 * matched by position, so ReportFileNames and WriteReport must keep the same order. Failures
 * travel as text in the outcome's problem field, where "" means success; only a wrong command line
 * throws.
 */
#include "report/report.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <future>
#include <system_error>
#include <utility>

#include "config/option_outputs.h"
#include "config/output_names.h"
#include "report/html_page.h"
#include "report/results_table.h"
#include "report/run_log.h"
#include "report/run_results.h"
#include "report/summary.h"
#include "report/svg_plots.h"
#include "report/text_file.h"

namespace veltro {
namespace {

// The run logs in folder, by file name, known by their first bytes.
std::vector<std::string> FindRunLogs(const std::string& folder) {
  std::vector<std::string> logs;
  // With an error code, a folder that cannot be opened gives an empty loop instead of an
  // exception, and ChooseLog then says that it holds no run log.
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
    const std::string name = entry.path().filename().string();
    if (entry.path().extension() != ".log" || !entry.is_regular_file(error)) continue;
    // The tab belongs to the test: it ends the first field of the log, so a longer word that
    // merely begins with the magic does not match.
    if (FileStartsWith(entry.path().string(), std::string(kRunLogMagic) + '\t')) logs.push_back(name);
  }
  // Directory order is unspecified; sorting makes the list in the "Several run logs" message the
  // same each time.
  std::sort(logs.begin(), logs.end());
  return logs;
}

std::string ChooseLog(const ReportOptions& options, std::string& logName) {
  const std::string& folder = options.folder;
  // A named run is not looked up here; if its log cannot be read, LoadRunResults reports that.
  if (!options.outfile.empty()) {
    logName = options.outfile + ".log";
    return "";
  }
  const std::vector<std::string> logs = FindRunLogs(folder);
  if (logs.size() == 1) {
    logName = logs.front();
    return "";
  }
  if (logs.empty()) return "No run log (OUTFILE.log) in \"" + folder + "\": run the analysis there first.";
  std::string names;
  for (const std::string& name : logs) names += (names.empty() ? "" : ", ") + name;
  return "Several run logs in \"" + folder + "\" (" + names +
         "): name the run to report, as in \"veltro report " + folder + " OUTFILE\".";
}

// Runs form on a thread of its own when the run had several, else (or where
// no thread can be started) when it is asked for.
std::future<std::string> FormLater(bool ownThread, std::function<std::string()> form) {
  try {
    // form is copied, not moved, so that it is still whole for the deferred call below if starting
    // the thread throws.
    if (ownThread) return std::async(std::launch::async, form);
  } catch (const std::system_error&) {
  }
  // A deferred task runs inside get(), on the thread that calls it, so the caller uses both kinds
  // of future alike.
  return std::async(std::launch::deferred, std::move(form));
}

}  // namespace

std::vector<std::string> ReportFileNames(const Settings& settings) {
  const std::string& stem = settings.OUTFILE;
  std::vector<std::string> names = {RunLogName(settings), stem + "_results.tsv", stem + "_summary.txt"};
  const std::vector<std::string> keys = StatisticKeys(settings);
  // Walks the keys backwards, as WriteReport walks the statistics; changing one direction alone
  // would store plots under each other's names.
  for (auto key = keys.rbegin(); key != keys.rend(); ++key) names.push_back(stem + "_manhattan_" + *key + ".svg");
  names.push_back(stem + "_qq.svg");
  names.push_back(stem + "_report.html");
  return names;
}

std::vector<std::string> EveryFileTheRunWrites(const Settings& settings, const RunOptions& options) {
  // The three groups are the run's own files, those its options add and the report's, whose list
  // begins with the run log. The lock comes last.
  std::vector<std::string> files = FilesTheRunWrites(settings, BuildOutputNames(settings));
  for (const std::string& file : FilesTheOptionsWrite(options, settings, BuildOptionOutputNames(settings))) files.push_back(file);
  for (const std::string& file : ReportFileNames(settings)) files.push_back(file);
  files.push_back(OutputLockName(settings));
  return files;
}

ReportOutcome WriteReport(const std::string& folder, const std::string& logName, OutputRegistry& registry) {
  ReportOutcome outcome;
  // Declared before the futures on purpose: the tasks refer to it, and if an exception leaves the
  // function the futures are destroyed first, waiting for running threads while the results still
  // exist.
  RunResults results;
  outcome.problem = LoadRunResults(folder, logName, results);
  // Nothing has been written at this point, so a run that does not load leaves an earlier report
  // untouched.
  if (!outcome.problem.empty()) return outcome;

  // The texts in the order of ReportFileNames after the log: the lead
  // statistic's plot first, the page last. After a run on several threads
  // each is formed on a thread of its own: they are what is left to do.
  const RunResults& formed = results;
  const bool spread = results.log.threads > 1;
  std::future<std::string> table = FormLater(spread, [&formed] { return FormatResultsTable(formed); });
  std::future<std::string> summaryText = FormLater(spread, [&formed] { return FormatSummary(formed); });
  std::vector<std::future<std::string>> plotTexts;
  for (auto statistic = results.statistics.rbegin(); statistic != results.statistics.rend(); ++statistic) {
    // Refers to the element inside results, not to a copy local to this loop, so the task may use
    // it after the iteration ends.
    const auto& key = *statistic;
    plotTexts.push_back(FormLater(spread, [&formed, &key] { return ManhattanSvg(formed, key); }));
  }
  plotTexts.push_back(FormLater(spread, [&formed] { return QqSvg(formed); }));
  // A future gives its value only once, and the summary is needed twice, as a file and inside the
  // page.
  const std::string summary = summaryText.get();
  std::vector<std::string> texts = {table.get(), summary};
  std::vector<std::string> plots;
  // The plots are collected in the order they were queued, whichever finishes first, and the page
  // waits for all of them because it embeds them.
  for (std::future<std::string>& plot : plotTexts) plots.push_back(plot.get());
  texts.insert(texts.end(), plots.begin(), plots.end());
  texts.push_back(FormatHtmlReport(results, summary, plots));

  const std::vector<std::string> names = ReportFileNames(results.settings);
  for (std::size_t i = 0; i < texts.size(); ++i) {
    // The log has no text here, hence the shift by one. With two statistics there are six texts
    // (table, summary, two plots, QQ plot, page) and seven names, so texts[0] goes to names[1],
    // the results table.
    const std::string& name = names[i + 1];
    if (!ReplaceFile(InFolder(folder, name), texts[i], registry)) {
      outcome.problem = "Unable to write the report file \"" + name + "\".";
      outcome.unwritable = true;
      return outcome;
    }
    outcome.written.push_back(name);
  }
  return outcome;
}

ReportOptions ParseReportOptions(const CommandWords& words) {
  // Options are looked for before the words are counted, so an unknown option is reported as such
  // even among too many words. A word with a single dash counts as DIR or OUTFILE.
  for (const std::string& word : words) {
    if (word.compare(0, 2, "--") == 0) RefuseUnknownOption(word, {"help", "version"});
  }
  if (words.size() > 2) {
    throw UsageError("takes at most DIR and OUTFILE; found " + std::to_string(words.size()) + " arguments");
  }
  ReportOptions options;
  if (!words.empty()) options.folder = words[0];
  if (words.size() > 1) options.outfile = words[1];
  return options;
}

int RunReport(const ReportOptions& options, OutputRegistry& registry) {
  std::string logName;
  ReportOutcome outcome;
  outcome.problem = ChooseLog(options, logName);
  // Assigning the whole outcome also brings over the names written, which are printed only when
  // there was no problem.
  if (outcome.problem.empty()) outcome = WriteReport(options.folder, logName, registry);
  if (!outcome.problem.empty()) {
    std::printf("%s\n", outcome.problem.c_str());
    return 1;
  }
  for (const std::string& name : outcome.written) std::printf("Report \"%s\" written.\n", name.c_str());
  return 0;
}

const char* ReportUsage() {
  return "Usage: veltro report [DIR [OUTFILE]]\n"
         "\n"
         "Writes the readable results of a completed run again, from the files of the\n"
         "run logged in DIR (default: the working folder) as OUTFILE.log; without\n"
         "OUTFILE, of the one run log in DIR. The files are those a completed run\n"
         "writes: OUTFILE_results.tsv, OUTFILE_summary.txt, OUTFILE_manhattan_*.svg,\n"
         "OUTFILE_qq.svg and OUTFILE_report.html. A series file that changed since the\n"
         "run (its size or checksum against the log) is refused.\n"
         "\n"
         "Options: --help this text, --version the version.\n"
         "\n"
         "The manual, for every command: man veltro\n";
}

}  // namespace veltro

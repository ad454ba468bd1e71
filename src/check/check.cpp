/*
 * Makes one pass over the run folder: settings, memory, data file, results file, regression traits
 * and outputs, with the steps adding to one shared Findings list. A problem in one step does not
 * stop the next, so one call can report many. Refused settings alone end it early, because the
 * later steps read them. Whether the data file could be used travels along as dataRead and decides
 * what later steps compare or plan with. The list is printed last, and printing it yields the exit
 * status.
 */
#include "check/check.h"

#include <cstdint>
#include <cstdio>
#include <string>

#include "base/kill.h"
#include "base/memory_limit.h"
#include "check/data_findings.h"
#include "check/output_findings.h"
#include "check/plan_output.h"
#include "check/regression_findings.h"
#include "check/results_findings.h"
#include "config/params.h"
#include "config/prepared_folder.h"
#include "report/text_file.h"
#include "run/run_arrays.h"

namespace veltro::check {
namespace {

// The settings as the analysis takes them; their own messages say what is
// wrong when they are refused.
bool ReadSettings(const AnalysisOptions& options, Settings& settings) {
  // GetParams fills the settings that CheckParamCombinations then judges, so their order matters.
  // A RunExit thrown by either becomes a false return, which lets the caller still print its
  // findings and return a status.
  try {
    GetParams(options, settings);
    CheckParamCombinations(settings);
    return true;
  } catch (const RunExit&) {
    return false;
  }
}

// Rounds up, so a small need does not show as 0: 2,500,000 bytes give 3,499,999 / 1,000,000 = 3
// MB.
std::string Megabytes(std::int64_t bytes) { return std::to_string((bytes + 999999) / 1000000) + " MB"; }

// The memory check the run makes before it reads the data file: the run
// goes on with the threads that fit, and stops when not even one does.
void CheckMemory(const Settings& s, int threads, const KeptAncestry& kept, const std::string& mainParams,
                 Findings& findings) {
  // One fitting thread is enough, so a run that must drop from 8 threads to 3 is no finding. The
  // message therefore quotes the need on a single thread, the least the run can start with.
  if (ThreadsThatFit(s, threads, kept) > 0) return;
  findings.Error(mainParams,
                 "the run's arrays (NUMINDS " + std::to_string(s.NUMINDS) + ", NUMLOCI " + std::to_string(s.NUMLOCI) +
                     ", MCREPS " + std::to_string(s.MCREPS) + ") need " + Megabytes(RunBytes(s, 1, kept)) +
                     " on one thread where this process may use " + Megabytes(MemoryLeft(0)) +
                     "; the run would stop before reading the data file",
                 "check NUMINDS and NUMLOCI against the data file, or run where more memory is available");
}

// The plan the request asks for, printed, and written as a table when asked;
// a request the folder cannot meet is an error instead.
void Plan(const Settings& s, const DataScan& data, bool dataRead, const AnalysisOptions& options,
          const PlanRequest& request, Findings& findings) {
  // Without a usable data file the distances are left empty and the chromosomes follow from
  // NUMLOCI alone; the text in where tells the user which case applies.
  const std::vector<Chromosome> chromosomes =
      FolderChromosomes(dataRead ? data.distances : std::vector<double>(), s.NUMLOCI);
  const auto count = static_cast<std::int64_t>(chromosomes.size());
  const std::string where = dataRead ? "the data file holds " : "the data file could not be read: planned as ";
  // A shard is a group of whole chromosomes, so 5 shards cannot be made from 4 chromosomes.
  if (request.shards > count) {
    findings.Error(s.DATAFILE,
                   "--shards " + std::to_string(request.shards) + ": " + where + Count(count, "chromosome", "chromosomes"),
                   "ask for at most " + std::to_string(count) + " shards");
    return;
  }
  if (request.loci > 0 && request.loci < count) {
    findings.Error(s.DATAFILE,
                   "--plan-loci " + std::to_string(request.loci) + ": " + where + Count(count, "chromosome", "chromosomes"),
                   "plan at least one locus per chromosome");
    return;
  }
  // Controls count only with WHICHTEST 2: 300 cases and 200 controls give 500 members there and
  // 300 otherwise. Without the data file the groups are unknown, and NUMINDS takes their place.
  const std::int64_t members = dataRead ? data.cases + (s.WHICHTEST == 2 ? data.controls : 0) : s.NUMINDS;
  const RunPlan plan = PlanRun(s, members, chromosomes, request, WorkerThreads(options.run), WhatTheScanKeeps(options.run));
  PrintPlan(plan, stdout);
  OutputRegistry written;
  // An empty name means no table was asked for, and && then keeps ReplaceFile from being called.
  // The plan is already on standard output, so a failed write costs only the file, but it still
  // counts as an error.
  if (!request.table.empty() && !ReplaceFile(request.table, PlanTable(plan), written)) {
    findings.Error(request.table, "the plan table could not be written", "name a file in a folder that may be written");
  }
}

}  // namespace

int RunCheck(const CheckOptions& checkOptions) {
  const AnalysisOptions& options = checkOptions.analysis;
  Findings findings;
  Settings settings;
  if (!ReadSettings(options, settings)) {
    findings.Error(options.mainParams, "the settings are refused (see the message above)",
                   "mend the parameter files or the command line as the message says");
    return PrintFindings(findings, stdout);
  }
  const int threads = WorkerThreads(options.run);
  CheckMemory(settings, threads, WhatTheScanKeeps(options.run), options.mainParams, findings);
  const DataScan data = ScanDataFile(settings, settings.DATAFILE, threads);
  // False both when the file cannot be opened and when its entries do not fit the settings. The
  // comparison with the results file is then skipped, while the regression and plan steps still
  // run and are told of it.
  const bool dataRead = CheckDataFile(settings, data, IsPreparedFolder("."), findings);
  const ResultsScan results = ScanResultsFile(settings.DATAFILE + "_f");
  CheckResultsFile(settings, results, findings);
  if (dataRead) CompareWithData(settings, data, results, findings);
  if (!options.run.regressionFile.empty()) {
    CheckRegressionTraits(settings, options.run.regressionFile, data, dataRead, findings);
  }
  CheckOutputs(settings, options.run, options.mainParams, options.extraParams, findings);
  // Comes after the checks because it needs dataRead, and before PrintFindings so that the plan is
  // printed first and a request that cannot be met still reaches the list.
  if (checkOptions.plan.asked) Plan(settings, data, dataRead, options, checkOptions.plan, findings);
  return PrintFindings(findings, stdout);
}

// One fixed text: a new entry in kPlanOptions shows up here only when a line for it is added by
// hand.
const char* CheckUsage() {
  return "Usage: veltro check [the options of the run]\n"
         "\n"
         "Reads the run folder as `veltro` with the same options would: the parameter\n"
         "files, the data file and its results file, without running the analysis or\n"
         "writing anything. Prints each problem once, with its count and what to change,\n"
         "and ends with status 0 when the run would start cleanly (warnings alone allow\n"
         "that), 1 otherwise.\n"
         "\n"
         "Options: every option of the analysis (veltro --help), read as the analysis\n"
         "reads it; --help this text, --version the version. The plan of the run,\n"
         "printed before the problems (memory as the run's own check requires it, time\n"
         "from measured costs per unit of work):\n"
         "  --plan              the whole run's memory and time\n"
         "  --shards N          also each of N shards, chromosome groups consecutive in\n"
         "                      map order with the fewest loci in the largest\n"
         "  --cores C           the run and each shard on C threads (default: the run's)\n"
         "  --plan-individuals N, --plan-loci L  plan N individuals and L loci in place\n"
         "                      of NUMINDS and NUMLOCI, the folder's chromosomes scaled\n"
         "                      to L loci (the data file is still checked as it is)\n"
         "  --plan-table FILE   also write the plan as a table (the one file check writes)\n"
         "\n"
         "The manual, for every command: man veltro\n";
}

}  // namespace veltro::check

// veltro: admixture mapping of disease genes from the ancestry of cases and
// controls. Usage: see --help.
//
// Every command is entered alike: the words after its command word (after
// the program name for the analysis) ask for its help or its version, or
// are parsed into its options, which a UsageError refuses before any file
// is read or written; then the command runs and its status is returned.
#include <cstdio>
#include <string>
#include <vector>

#include "base/command_words.h"
#include "base/memory_limit.h"
#include "base/output_file.h"
#include "check/check.h"
#include "config/analysis_options.h"
#include "driver/interruption.h"
#include "driver/pipeline.h"
#include "driver/run_recorder.h"
#include "driver/veltro.h"
#include "driver/merge.h"
#include "multiway_cmd/multiway.h"
#include "prepare/prepare.h"
#include "report/report.h"

namespace veltro {
namespace {

int EnterAnalysis(const std::vector<std::string>& typed, const CommandWords& words) {
  const AnalysisOptions options = ParseAnalysisOptions(words);
  OutputRegistry outputs;
  RunRecorder recorder(typed, outputs);
  const InterruptionWatch watch(outputs, &recorder);
  return RunAnalysis(options, outputs, recorder);
}

int EnterPrepare(const std::vector<std::string>&, const CommandWords& words) {
  const prepare::PrepareOptions options = prepare::ParsePrepareOptions(words);
  // An interruption removes the run folder being written. Prepare keeps its
  // own log, not a run log.
  OutputRegistry folder;
  const InterruptionWatch watch(folder, nullptr);
  return prepare::RunPrepare(options, folder);
}

int EnterCheck(const std::vector<std::string>&, const CommandWords& words) {
  return check::RunCheck(check::ParseCheckOptions(words));
}

int EnterMultiway(const std::vector<std::string>&, const CommandWords& words) {
  const multiway::MultiwayOptions options = multiway::ParseMultiwayOptions(words);
  OutputRegistry outputs;
  const InterruptionWatch watch(outputs, nullptr);
  return multiway::RunMultiway(options, outputs);
}

int EnterReport(const std::vector<std::string>&, const CommandWords& words) {
  const ReportOptions options = ParseReportOptions(words);
  OutputRegistry report;
  const InterruptionWatch watch(report, nullptr);
  return RunReport(options, report);
}

int EnterMerge(const std::vector<std::string>& typed, const CommandWords& words) {
  const MergeOptions options = ParseMergeOptions(words);
  OutputRegistry outputs;
  RunRecorder recorder(typed, outputs);
  const InterruptionWatch watch(outputs, &recorder);
  return RunMerge(options, outputs, recorder);
}

struct Command {
  const char* word;  // the first argument that names it; nullptr: the analysis
  const char* name;  // as its messages name it
  const char* (*usage)();
  int (*enter)(const std::vector<std::string>& typed, const CommandWords& words);
};

const Command kCommands[] = {
    {"prepare", "veltro prepare", prepare::PrepareUsage, EnterPrepare},
    {"check", "veltro check", check::CheckUsage, EnterCheck},
    {"report", "veltro report", ReportUsage, EnterReport},
    {"merge", "veltro merge", MergeUsage, EnterMerge},
    {"multiway", "veltro multiway", multiway::MultiwayUsage, EnterMultiway},
    {nullptr, "veltro", AnalysisUsage, EnterAnalysis},
};

// The command that typed names, and its words.
const Command& FindCommand(const std::vector<std::string>& typed, CommandWords& words) {
  for (const Command& command : kCommands) {
    if (command.word != nullptr && typed.size() > 1 && typed[1] == command.word) {
      words.assign(typed.begin() + 2, typed.end());
      return command;
    }
  }
  words.assign(typed.begin() + 1, typed.end());
  return kCommands[std::size(kCommands) - 1];
}

int Enter(const std::vector<std::string>& typed) {
  CommandWords words;
  const Command& command = FindCommand(typed, words);
  switch (WhatIsAsked(words)) {
    case CommandRequest::kHelp:
      std::fputs(command.usage(), stdout);
      return 0;
    case CommandRequest::kVersion:
      std::printf("Veltro %s\n", kVersionText);
      return 0;
    case CommandRequest::kRun:
      break;
  }
  try {
    return command.enter(typed, words);
  } catch (const UsageError& error) {
    std::printf("%s: %s\nRun '%s --help' for the options.\n", command.name, error.what(), command.name);
    std::fflush(stdout);
    return kUsageStatus;
  }
}

}  // namespace
}  // namespace veltro

int main(int argc, char** argv) {
  // Each line reaches a console redirected to a file at once: cluster logs
  // are read while the run goes on.
  std::setvbuf(stdout, nullptr, _IOLBF, BUFSIZ);
  veltro::ShareHeapsUnderAddressLimit();
  return veltro::Enter(std::vector<std::string>(argv, argv + argc));
}

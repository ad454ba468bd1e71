// What a run did, gathered as it goes and written as OUTFILE.log when it
// ends, completed or not (see report/run_log.h for the format). A completed
// run also gets its readable report, built from the files on disk exactly as
// "veltro report" builds it.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include "base/settings.h"
#include "report/run_log.h"

namespace veltro {

class RunRecorder {
 public:
  // Records the full command line (before any option is taken out), the
  // working folder and the time.
  RunRecorder(int argc, char** argv);

  // The settings are known: from now on an end of the run is logged.
  void Configured(const Settings& settings, int threads);
  // The files read: the two parameter files, the data file and its results file.
  void ReadFiles(const std::string& mainParams, const std::string& extraParams, const Settings& settings);
  void Seeded(std::uint32_t seed, const char* source);
  void Groups(int cases, int controls);
  // Ends the phase before and starts timing name.
  void Phase(const char* name);
  void Wrote(const std::string& name);

  // The last settings (MISSING and MAXALLELES move after configuration).
  void FinalSettings(const Settings& settings);

  // Logs a completed run, writes its report and logs the report's files.
  void Complete();
  // Logs a run that ended early with status; message says why.
  void Ended(int status, const std::string& message);

 private:
  void EndPhase();
  void WriteLog();

  RunLog log_;
  bool configured_ = false;
  std::string logName_;
  std::string phase_;
  std::chrono::steady_clock::time_point phaseStart_;
};

}  // namespace veltro

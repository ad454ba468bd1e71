// What a run did, gathered as it goes and written as OUTFILE.log when it
// ends, completed or not (see report/run_log.h for the format). A completed
// run also gets its readable report, built from the files on disk exactly as
// "veltro report" builds it. Thread-safe: the interruption watcher ends the
// log while the run goes on; nothing here prints.
#pragma once

#include <chrono>
#include <cstdint>
#include <future>
#include <vector>
#include <mutex>
#include <string>
#include <utility>

#include "base/output_file.h"
#include "base/settings.h"
#include "input/genotype_file.h"
#include "report/run_log.h"

namespace veltro {

// The exit status of a run whose analysis completed but whose run log or
// report could not be written whole (a full disk, say).
inline constexpr int kReportIncompleteStatus = 2;

class RunRecorder {
 public:
  // Records the full command line as typed (the program name first), the
  // working folder and the time; the files written are those of outputs.
  RunRecorder(const std::vector<std::string>& command, OutputRegistry& outputs);

  // The settings and the number of worker threads are known: from now on
  // an end of the run is logged. A shard (shardFolder not "") keeps its log
  // in its folder and writes no report.
  void Configured(const Settings& settings, int threads, const std::string& shardFolder = "");
  // The files read: the two parameter files, the data file, its results
  // file, and the marker and sample tables when there are.
  void ReadFiles(const std::string& mainParams, const std::string& extraParams, const Settings& settings);
  // The run goes on with fewer threads than configured: those that fit in
  // its memory.
  void UsesThreads(int threads);
  void Seeded(std::uint32_t seed, const char* source);
  // Where the bootstrap and the null data sets draw from (StreamModeName).
  void DrawsFrom(const char* stream);
  // The rate of ancestry switches the run uses; source as run_log.h names it.
  void RateUsed(double rate, const char* source);
  // The seed the run's generator took and where it came from (as Seeded).
  std::pair<std::uint32_t, std::string> Seed();
  // What every shard of a run shares, as logged so far: the version, the
  // settings, the inputs (waiting for their digests), the seed, the stream,
  // the rate and the group counts; ending kShardIdentityEnding, nothing else.
  RunLog ShardIdentity();
  void Groups(int cases, int controls);
  // Where the data file's individuals came from, when a binary genotype
  // file was found (source.binary or a note): none found logs nothing.
  void GenotypesFrom(const std::string& binaryFile, const GenotypeSource& source);
  // Ends the phase before and starts timing name.
  void Phase(const char* name);
  // The genomic inflation of the statistic named key (its file-name word).
  void Inflation(const std::string& key, double value);
  // A shard whose partial file a merge read: its folder and its chromosomes.
  void Shard(const std::string& folder, const std::string& chromosomes);
  // The settings as they end (MISSING and MAXALLELES move after configuration).
  void FinalSettings(const Settings& settings);

  // Logs a completed run, writes its report and logs the report's files.
  // Returns "" or, when the log or a report file could not be written, the
  // line that names it for the console; the run's status is then
  // kReportIncompleteStatus, as the log says. Whenever the report is not
  // written whole, the report files of an earlier run that this one did not
  // rewrite are removed: they would describe other series.
  std::string Complete();
  // Logs a run that ended early with status; message says why. Once it has
  // written an output, the earlier run's report files are removed. Once a
  // run has ended, later calls change nothing.
  void Ended(int status, const std::string& message);

 private:
  void EndPhase();
  // Writes the log; false when it could not be written.
  bool WriteLog();
  // Removes the report files of this OUTFILE that are regular files and not
  // among kept.
  void RemoveEarlierReport(const std::vector<std::string>& kept) const;

  std::mutex mutex_;
  OutputRegistry& outputs_;
  RunLog log_;
  bool configured_ = false;
  bool writesReport_ = true;
  bool ended_ = false;
  std::string logName_;
  std::vector<std::string> reportNames_;  // the report's files after the log
  std::string phase_;
  std::chrono::steady_clock::time_point phaseStart_;
  std::future<std::vector<FileRecord>> inputDigests_;  // the input files' digests, taken beside the run
};

// The end of a run that completed: prints " All done. ", then Complete;
// returns 0, or kReportIncompleteStatus after printing the line Complete
// returned.
int FinishRun(RunRecorder& recorder);

}  // namespace veltro

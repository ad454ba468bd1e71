/*
 * Gathers facts about a run in one RunLog and writes it out when the run ends. Setters fill the
 * log under the mutex, and Phase closes the running phase before it opens the next. The run ends
 * through Complete or Ended, and whichever comes first sets ended_, so the other leaves the log
 * alone. Complete writes the log twice, because the report is built from the first copy and its
 * outcome goes into the second. The input digests are computed on another thread and collected by
 * the first call that needs them.
 */
#include "driver/run_recorder.h"

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <new>
#include <system_error>
#include <utility>
#include <vector>

#include "config/output_names.h"
#include "config/prepared_folder.h"
#include "driver/veltro.h"
#include "report/file_digest.h"
#include "report/report.h"
#include "report/text_file.h"
#include "shard/shard_file.h"

namespace veltro {
namespace {

// The text takes 20 characters with a four-digit year, so it fits the buffer with its terminator.
std::string UtcNow() {
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&now, &utc);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
  return text;
}

// The peak covers the whole process up to this call, so the log written after the report can show
// a higher figure than the one before it.
long PeakMemoryKib() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;  // kibibytes on Linux
}

}  // namespace

RunRecorder::RunRecorder(const std::vector<std::string>& command, OutputRegistry& outputs) : outputs_(outputs) {
  log_.version = kVersionText;
  log_.command = command;
  // With an error code, a working folder that cannot be determined leaves the entry empty instead
  // of throwing.
  std::error_code error;
  log_.folder = std::filesystem::current_path(error).string();
  log_.started = UtcNow();
  // These defaults stand in the log until Seeded replaces them.
  log_.seedSource = "default";
  log_.seed = 5489;  // the generator's own default seed
}

// Until this has been called there is no log name, which is why Ended returns at once on a run
// that is not configured.
void RunRecorder::Configured(const Settings& settings, int threads, const std::string& shardFolder) {
  const std::lock_guard<std::mutex> lock(mutex_);
  configured_ = true;
  writesReport_ = shardFolder.empty();
  logName_ = writesReport_ ? RunLogName(settings) : InFolder(shardFolder, RunLogName(settings));
  if (writesReport_) {
    reportNames_ = ReportFileNames(settings);
    // Drops the log's own name, since RemoveEarlierReport deletes what this list holds and the log
    // has to stay.
    reportNames_.erase(reportNames_.begin());
  }
  log_.threads = threads;
  log_.settings = SettingRecords(settings);
}

namespace {

std::vector<FileRecord> DigestInputs(const std::vector<std::string>& names) {
  std::vector<FileRecord> records;
  for (const std::string& name : names) {
    const FileDigest digest = DigestFile(name);
    // A file that cannot be read gets no record, so an absent marker or sample table simply does
    // not appear among the inputs.
    if (digest.readable) records.push_back(FileRecord{name, digest.bytes, digest.crc32});
  }
  return records;
}

}  // namespace

void RunRecorder::ReadFiles(const std::string& mainParams, const std::string& extraParams, const Settings& settings) {
  const std::lock_guard<std::mutex> lock(mutex_);
  std::vector<std::string> names = {mainParams, extraParams, settings.DATAFILE, settings.DATAFILE + "_f",
                                    kMarkerTableName, kSampleTableName};
  // A data file of gigabytes takes seconds to digest: that runs beside the
  // run, and the log waits for it only when it is written.
  try {
    inputDigests_ = std::async(std::launch::async, DigestInputs, std::move(names));
  } catch (const std::system_error&) {
    log_.inputs = DigestInputs(names);
  }
}

std::pair<std::uint32_t, std::string> RunRecorder::Seed() {
  const std::lock_guard<std::mutex> lock(mutex_);
  return {log_.seed, log_.seedSource};
}

RunLog RunRecorder::ShardIdentity() {
  const std::lock_guard<std::mutex> lock(mutex_);
  // Waits for the digests if they are still being computed. get() leaves the future invalid, so
  // the result is stored in log_.inputs, where a later WriteLog finds it without asking again.
  if (inputDigests_.valid()) log_.inputs = inputDigests_.get();
  // Only the shared fields are copied. Command, folder, times and thread count can differ from
  // shard to shard, so they are left out.
  RunLog identity;
  identity.version = log_.version;
  identity.settings = log_.settings;
  identity.inputs = log_.inputs;
  identity.seed = log_.seed;
  identity.seedSource = log_.seedSource;
  identity.stream = log_.stream;
  identity.rate = log_.rate;
  identity.rateSource = log_.rateSource;
  identity.cases = log_.cases;
  identity.controls = log_.controls;
  identity.ending = kShardIdentityEnding;
  return identity;
}

void RunRecorder::UsesThreads(int threads) {
  const std::lock_guard<std::mutex> lock(mutex_);
  log_.threads = threads;
}

void RunRecorder::Seeded(std::uint32_t seed, const char* source) {
  const std::lock_guard<std::mutex> lock(mutex_);
  log_.seed = seed;
  log_.seedSource = source;
}

void RunRecorder::GenotypesFrom(const std::string& binaryFile, const GenotypeSource& source) {
  if (!source.binary && source.note.empty()) return;
  const std::lock_guard<std::mutex> lock(mutex_);
  log_.genotypesFrom = source.binary ? "binary" : "text";
  log_.genotypesFile = binaryFile;
  log_.genotypesNote = source.note;
}

void RunRecorder::DrawsFrom(const char* stream) {
  const std::lock_guard<std::mutex> lock(mutex_);
  log_.stream = stream;
}

void RunRecorder::RateUsed(double rate, const char* source) {
  const std::lock_guard<std::mutex> lock(mutex_);
  log_.rate = rate;
  log_.rateSource = source;
}

void RunRecorder::Groups(int cases, int controls) {
  const std::lock_guard<std::mutex> lock(mutex_);
  log_.cases = cases;
  log_.controls = controls;
}

// The caller must hold mutex_, as this takes no lock itself. The cleared name means that no phase
// is running, so a second call adds no record.
void RunRecorder::EndPhase() {
  if (phase_.empty()) return;
  // The steady clock keeps a duration right when the system time is changed during the run.
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - phaseStart_).count();
  log_.phases.push_back(PhaseRecord{phase_, seconds});
  phase_.clear();
}

void RunRecorder::Phase(const char* name) {
  const std::lock_guard<std::mutex> lock(mutex_);
  EndPhase();
  phase_ = name;
  phaseStart_ = std::chrono::steady_clock::now();
}

void RunRecorder::Inflation(const std::string& key, double value) {
  const std::lock_guard<std::mutex> lock(mutex_);
  log_.inflation.emplace_back(key, value);
}

void RunRecorder::Shard(const std::string& folder, const std::string& chromosomes) {
  const std::lock_guard<std::mutex> lock(mutex_);
  log_.shards.emplace_back(folder, chromosomes);
}

void RunRecorder::FinalSettings(const Settings& settings) {
  const std::lock_guard<std::mutex> lock(mutex_);
  log_.settings = SettingRecords(settings);
}

// The caller must hold mutex_. It can run more than once, since each call refreshes the end time,
// the peak memory and the list of outputs.
bool RunRecorder::WriteLog() {
  if (inputDigests_.valid()) log_.inputs = inputDigests_.get();
  log_.ended = UtcNow();
  log_.peakMemoryKib = PeakMemoryKib();
  log_.outputs.clear();
  for (const WrittenFile& file : outputs_.Written()) {
    // The log cannot list itself, because writing its own size and checksum into it would change
    // both.
    if (file.name != logName_) log_.outputs.push_back(FileRecord{file.name, file.bytes, file.crc32});
  }
  return ReplaceFile(logName_, FormatRunLog(log_), outputs_);
}

void RunRecorder::RemoveEarlierReport(const std::vector<std::string>& kept) const {
  for (const std::string& name : reportNames_) {
    if (std::find(kept.begin(), kept.end(), name) != kept.end()) continue;
    struct stat status;
    // lstat does not follow links, so a symbolic link bearing a report's name is left in place, as
    // is a folder.
    if (::lstat(name.c_str(), &status) == 0 && S_ISREG(status.st_mode)) ::unlink(name.c_str());
  }
}

std::string RunRecorder::Complete() {
  const std::lock_guard<std::mutex> lock(mutex_);
  // The watcher may have ended the log already. Its account then stands, and the caller is given
  // no problem to print.
  if (ended_) return "";
  ended_ = true;
  EndPhase();
  log_.status = 0;
  log_.ending = "complete";
  log_.message = "All done.";
  if (!writesReport_) return WriteLog() ? "" : "Unable to write the run log \"" + logName_ + "\".";
  // The report is built from the log on disk: without it there is none.
  if (!WriteLog()) {
    RemoveEarlierReport({});
    return "Unable to write the run log \"" + logName_ + "\".";
  }
  // Set by hand because Phase would lock mutex_ again, which this thread already holds.
  phase_ = "report";
  phaseStart_ = std::chrono::steady_clock::now();
  ReportOutcome report;
  try {
    report = WriteReport(".", logName_, outputs_);
  } catch (const std::bad_alloc&) {
    // The run is complete and logged so; only its report failed, and ends
    // the run as a report that cannot be written does.
    report.problem = "Unable to form the report: not enough memory.";
    report.unwritable = true;
  }
  EndPhase();
  log_.reportError = report.problem;
  // A report can have a problem without being unwritable. The problem is then logged, but the
  // status stays 0.
  if (report.unwritable) log_.status = kReportIncompleteStatus;
  if (!report.problem.empty()) RemoveEarlierReport(report.written);
  // This second log adds the time the report took, its error and the files it wrote.
  const bool logged = WriteLog();
  // When both the report and the second log fail, the caller gets the report's problem.
  if (report.unwritable) return report.problem;
  if (!logged) return "Unable to write the run log \"" + logName_ + "\".";
  return "";
}

void RunRecorder::Ended(int status, const std::string& message) {
  const std::lock_guard<std::mutex> lock(mutex_);
  if (!configured_ || ended_) return;
  ended_ = true;
  // Taken before EndPhase clears the name. A message "Stopped" in the phase "null data sets" is
  // logged as: Stopped during "null data sets".
  const std::string during = phase_.empty() ? "" : " during \"" + phase_ + "\"";
  EndPhase();
  log_.status = status;
  // By the shell's convention these are 128 plus the signal number: 2 for SIGINT, 15 for SIGTERM.
  const bool interrupted = status == 130 || status == 143;
  log_.ending = interrupted ? "interrupted" : status == 0 ? "stopped" : "failed";
  log_.message = message + during;
  // Tested before the log is written, so the log of this ending does not itself count as an
  // output.
  if (!outputs_.Written().empty()) RemoveEarlierReport({});
  WriteLog();
}

int FinishRun(RunRecorder& recorder) {
  std::printf("\n All done. \n");
  // Sends the line out before Complete starts, as building the report may take a while and
  // redirected output is buffered.
  std::fflush(stdout);
  const std::string unwritten = recorder.Complete();
  if (unwritten.empty()) return 0;
  std::printf("%s\n", unwritten.c_str());
  return kReportIncompleteStatus;
}

}  // namespace veltro

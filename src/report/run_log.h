// The run log, OUTFILE.log: what one analysis did, written when it ends,
// completed or not, so that any folder of results says how it was made.
//
// Format: text, one record per line, fields separated by tabs, the first
// field naming the record; a tab, line feed or backslash inside a field is
// written as \t, \n or \\. The first line is "veltro-run-log<TAB>1". Records:
//   version TEXT            command WORD...        folder PATH
//   started TIME            ended TIME             (UTC, 2026-01-31T12:00:00Z)
//   setting KEY VALUE       every parameter key, its final value
//   input NAME BYTES CRC    a file the run read
//   seed N SOURCE           SOURCE: default, clock (RANDOMIZE) or option (--seed)
//   stream MODE             where the bootstrap and null data sets draw from:
//                           mt (the run's generator) or counter (--stream)
//   rate R SOURCE           the rate of ancestry switches per Morgan the run used;
//                           SOURCE: results-file, or estimated (--estimate-rate)
//   genotypes FROM FILE [WHY]  a run that found a binary genotype file FILE
//                           beside its data file: FROM binary when it read
//                           it, text when it read the text rows, WHY ignored
//   threads N               cases N                controls N
//   phase NAME SECONDS      peak-memory N KiB      (the unit written out; logs
//                                                   before it held N alone, in KiB)
//   inflation KEY VALUE     genomic inflation of statistic KEY (cases, controls,
//                           casecontrol, casecontrol_spread, casecontrol_perm)
//   shard DIR LIST          a shard whose partial file "veltro merge" read: its
//                           folder and its chromosomes (a merged run only)
//   output NAME BYTES CRC   a file the run wrote; CRC-32 as 8 hex digits
//   report-error TEXT       why the readable results could not be written
//   status N                ending complete|stopped|failed|interrupted
//   message TEXT            what ended the run
// Records a reader does not know are skipped, so later versions may add some.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "base/settings.h"

namespace veltro {

inline constexpr const char* kRunLogMagic = "veltro-run-log";

struct FileRecord {
  std::string name;  // as the run named it, relative to its working folder
  std::uint64_t bytes = 0;
  std::uint32_t crc32 = 0;  // CRC-32 of the whole file
};

struct PhaseRecord {
  std::string name;
  double seconds = 0.0;
};

struct RunLog {
  std::string version;
  std::vector<std::string> command;  // every argument, the program first
  std::string folder;
  std::string started, ended;
  std::vector<std::pair<std::string, std::string>> settings;  // key, value as text
  std::vector<FileRecord> inputs;
  std::uint32_t seed = 0;
  std::string seedSource;  // "default", "clock" or "option"
  std::string stream;      // "mt" or "counter"; "": the log has no stream record
  double rate = 0.0;
  std::string rateSource;  // "results-file" or "estimated"; "": the run read no rate
  std::string genotypesFrom;  // "binary" or "text"; "": no binary genotype file was found
  std::string genotypesFile, genotypesNote;  // the binary file; why it was ignored
  int threads = 0;
  int cases = -1, controls = -1;  // -1: the data file was not read
  std::vector<PhaseRecord> phases;
  std::vector<std::pair<std::string, double>> inflation;  // statistic key, median z^2 / 0.4549
  long peakMemoryKib = 0;
  std::vector<std::pair<std::string, std::string>> shards;  // merged run: each shard's folder and chromosomes
  std::vector<FileRecord> outputs;
  std::string reportError;
  int status = 0;
  std::string ending;  // "complete", "stopped", "failed" or "interrupted"
  std::string message;
};

// Every parameter key with the value of its setting, in key-table order.
std::vector<std::pair<std::string, std::string>> SettingRecords(const Settings& settings);

// Applies logged key/value pairs to settings by the key table; returns the
// first key that is unknown or whose value does not read as its type, or ""
// when all apply.
std::string ApplySettingRecords(const std::vector<std::pair<std::string, std::string>>& records,
                                Settings& settings);

// The log as text, and the text back. ParseRunLog returns "" on success,
// else what is wrong, with the line number.
std::string FormatRunLog(const RunLog& log);
std::string ParseRunLog(const std::string& text, RunLog& log);

}  // namespace veltro

// "veltro merge DIR...": the results of a run cut by chromosome, formed from
// its shards' partial files (shard/shard_file.h) in the run folder: the
// series files, the results table, the summary, the plots, the page and a
// run log that names every shard, each byte for byte what the whole run with
// --stream counter writes (its log and console aside).
#pragma once

#include <string>
#include <vector>

#include "base/command_words.h"
#include "base/output_file.h"
#include "driver/run_recorder.h"

namespace veltro {

struct MergeOptions {
  std::vector<std::string> folders;  // the shards' folders, one or more
};

// Parses the words after "merge". Throws UsageError for a word beginning
// with "--" (there are no options but --help and --version) and for no
// folder at all.
MergeOptions ParseMergeOptions(const CommandWords& words);

// Merges the shards of options in the working folder, every file through
// outputs and logged by recorder. Returns 0; 1 after printing why, naming the
// shard folder, when the shards are not one whole run's (another run's
// settings, seed or inputs, overlapping chromosomes, a chromosome in no
// shard), when the memory it needs beside the mapped partial files
// (MergeBytes) cannot be had, or a file cannot be written; 2 when only the
// log or the report could not be written whole.
int RunMerge(const MergeOptions& options, OutputRegistry& outputs, RunRecorder& recorder);

// The --help text.
const char* MergeUsage();

}  // namespace veltro

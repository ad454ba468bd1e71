// Options of an analysis that no parameter key sets: long options ("--NAME
// VALUE" or "--NAME=VALUE"), taken out of the argument list before the
// parameter files and the short options are read, so that those see exactly
// the arguments they would see without them.
#pragma once

#include <cstdint>
#include <string>

#include "base/command_words.h"

namespace veltro {

// Where the draws of the bootstrap and of the null data sets come from: the
// run's generator in sequence, or each from its place in the counter stream
// (resampling/counter_stream.h).
enum class StreamMode { kMersenneTwister, kCounter };

// The word of --stream and of the run log for mode: "mt" or "counter".
const char* StreamModeName(StreamMode mode);

struct RunOptions {
  int threads = 0;  // --threads N or VELTRO_THREADS; 0: every core the process may use
  bool hasSeed = false;     // --seed N given: it seeds the generator, whatever RANDOMIZE says
  std::uint32_t seed = 0;   // 0 .. 4294967295
  StreamMode stream = StreamMode::kMersenneTwister;  // --stream mt|counter
  int permutations = 0;               // --permutations N: case-control labellings; 0: no permutation test
  std::uint32_t permutationSeed = 1;  // --permutation-seed N: the labellings' own generator
  bool estimateRate = false;          // --estimate-rate: the rate r from the data, not the results file
  bool writeLocalAncestry = false;    // --write-local-ancestry: the posteriors as a VCF
  std::string regressionFile;         // --regression FILE: traits.tsv of the locus regression; "": none
  int regressionPermutations = 1000;  // --regression-permutations N: residual permutations; 0: none
  std::string localAncestry;          // --local-ancestry FILE: the regression's dosages from FILE; "": the scan's
  std::string chromosomes;            // --chromosomes LIST: run one shard, those chromosomes; "": the whole genome
  std::string shardOut;               // --shard-out DIR: the shard's folder (with --chromosomes)
};

// Whether the options ask for one shard of a run (--chromosomes).
inline bool RunsShard(const RunOptions& options) { return !options.chromosomes.empty(); }

// Removes each long option of the analysis, with its value, from words and
// returns their values; the other words keep their order. "--out PREFIX"
// stays as "-o PREFIX", in its place among the short options. A word right
// after one of the short options -i to -X is that option's value, whatever
// it looks like, and stays. A switch (--estimate-rate,
// --write-local-ancestry) takes no value.
// Throws UsageError for any other word that begins with "--" (naming the
// closest option), for a known option without a value, and for a value that
// is not a number in range ("option --NAME needs VALUES, not \"TEXT\"");
// VELTRO_THREADS, when set, is read as --threads before the words.
// A shard (--chromosomes) needs --stream counter and --shard-out, and refuses
// the options it cannot honour on its chromosomes alone (--estimate-rate,
// --permutations, --regression, --local-ancestry, --write-local-ancestry),
// each with a UsageError that says why.
RunOptions TakeRunOptions(CommandWords& words);

// The value of the long option --name as a whole decimal number from low to
// high. Throws UsageError for anything else: "option --NAME needs a whole
// number from LOW to HIGH, not \"VALUE\"", or for a missing (nullptr) or
// empty value "option --NAME needs a whole number, not \"\"".
long long WholeNumber(const char* name, const char* value, long long low, long long high);

// The number of threads the analysis runs on: options.threads, or every core
// the process may use when it is 0.
int WorkerThreads(const RunOptions& options);

}  // namespace veltro

// Options of an analysis that no parameter key sets: long options ("--NAME
// VALUE"), taken out of the argument list before the parameter files and the
// short options are read, so that those see exactly the arguments they would
// see without them.
#pragma once

#include <cstdint>
#include <string>

namespace veltro {

struct RunOptions {
  int threads = 0;  // --threads N or VELTRO_THREADS; 0: every core the process may use
  bool hasSeed = false;     // --seed N given: it seeds the generator, whatever RANDOMIZE says
  std::uint32_t seed = 0;   // 0 .. 4294967295
  int permutations = 0;               // --permutations N: case-control labellings; 0: no permutation test
  std::uint32_t permutationSeed = 1;  // --permutation-seed N: the labellings' own generator
  bool estimateRate = false;          // --estimate-rate: the rate r from the data, not the results file
  bool writeLocalAncestry = false;    // --write-local-ancestry: the posteriors as a VCF
  std::string regressionFile;         // --regression FILE: traits.tsv of the locus regression; "": none
  int regressionPermutations = 1000;  // --regression-permutations N: residual permutations; 0: none
  std::string localAncestry;          // --local-ancestry FILE: the regression's dosages from FILE; "": the scan's
};

// Removes each long option this table knows, with its value, from argv and
// returns their values; argc shrinks to match and argv stays null-terminated.
// Arguments it does not know stay where they are. A switch (--estimate-rate, --write-local-ancestry)
// takes no value. A known option without a
// value, or with a value that is not a number in range, prints
// "Option --NAME needs VALUES, not \"TEXT\".\n" and calls Kill.
RunOptions TakeRunOptions(int& argc, char** argv);

// The number of threads the analysis runs on: options.threads, or every core
// the process may use when it is 0.
int WorkerThreads(const RunOptions& options);

}  // namespace veltro

// Command line of `veltro multiway`: long options "--name value" (or
// "--name=value"), each given at most once.
#pragma once

#include <cstdint>
#include <string>

#include "base/command_words.h"

namespace veltro::multiway {

struct MultiwayOptions {
  std::string out = "multiway";  // prefix of the files written
  bool hasSeed = false;          // --seed given: it seeds the generator, whatever RANDOMIZE says
  std::uint32_t seed = 0;        // 0 .. 4294967295
  int threads = 0;               // --threads N or VELTRO_THREADS; 0: every core the process may use
  int permutations = 0;          // --permutations N: case-control labellings, 1 .. 100000000; 0: no permutation test
  std::uint32_t permutationSeed = 1;  // --permutation-seed N: the labellings' own generator, 0 .. 4294967295
  std::string regressionFile;         // --regression FILE: a traits.tsv; empty: no regression
};

// Reads the words after "multiway". Throws UsageError for an argument that
// is not a known option (naming the closest), a missing value, a value out
// of range, and an --out that is empty or names a folder.
MultiwayOptions ParseMultiwayOptions(const CommandWords& words);

// The --help text.
const char* MultiwayUsage();

}  // namespace veltro::multiway

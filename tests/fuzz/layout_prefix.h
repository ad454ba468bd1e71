// The layout of a data file drawn from the first bytes of a fuzz input
// (counts up to 6, ploidy 1 to 3, every column switch, the missing code and
// the phase settings), and the run's reading of such a file.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "config/params.h"
#include "driver/veltro.h"
#include "fuzz_support.h"
#include "input/datain.h"
#include "run/run_arrays.h"

namespace veltro::fuzzing {

inline constexpr int kMissingCodes[] = {-9, 0, 1, 2, 99, -1};

inline Settings LayoutFrom(Prefix& prefix) {
  Settings s;
  PresetValues(s);
  s.DATAFILE = "fuzz-data-" + std::to_string(getpid());
  s.NUMINDS = prefix.Pick(1, 6);
  s.NUMLOCI = prefix.Pick(1, 6);
  s.LINES = prefix.Pick(1, 3);
  s.MAXPOPS = 2;
  const int switches = prefix.Byte();
  s.LABEL = switches & 1;
  s.POPDATA = (switches >> 1) & 1;
  s.POPFLAG = (switches >> 2) & 1;
  s.PHENOTYPE = (switches >> 3) & 1;
  s.MARKERNAMES = (switches >> 4) & 1;
  s.MAPDISTANCES = (switches >> 5) & 1;
  s.ONEROWPERIND = (switches >> 6) & 1;
  s.PHASEINFO = (switches >> 7) & 1;
  const int counts = prefix.Byte();
  s.EXTRACOLS = counts % 3;
  s.NONPOLYMORPHICMARKERS = (counts / 3) % 3;
  s.MISSING = kMissingCodes[prefix.Pick(0, 6)];
  const int phase = prefix.Byte();
  s.PHASED = phase & 1;
  s.MARKOVPHASE = (phase >> 1) % 3 - 1;
  s.LINKAGE = (phase >> 3) & 1;
  s.ECHODATA = (phase >> 4) & 1;
  return s;
}

// Whether the setting checks take the layout (they end the run otherwise).
inline bool Accepted(Settings& s) {
  try {
    CheckParamCombinations(s);
    return true;
  } catch (const RunExit&) {
    return false;
  }
}

// The run's reading of the data file: arrays, reader, allele count and
// recoding. Returns the recoded missing code.
inline int ReadAndRecode(Settings& s, RunArrays& a, const BlockPlan& plan = BlockPlan{}) {
  AllocateInputArrays(s, 1, KeptAncestry{}, a);
  ReadInputFile(s, s.DATAFILE, a.data, a.Genotypes, a.numbering, plan);
  s.MAXALLELES = FindMaxAlleles(s, a.numbering);
  AllocateModelArrays(s, a);
  return CountAlleles(s, a.numbering, a.coding);
}

inline void WriteFile(const std::string& path, const std::uint8_t* data, std::size_t size) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr || (size > 0 && std::fwrite(data, 1, size, file) != size)) std::abort();
  std::fclose(file);
}

}  // namespace veltro::fuzzing

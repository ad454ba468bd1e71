// A run folder that claims far more individuals than its data file holds:
// the small fixture's parameter and data files with marker and sample
// tables for individuals x loci, for tests of the memory check made before
// the data file is read.
#pragma once

#include <filesystem>
#include <string>

#include "scratch.h"

namespace veltro {
namespace testing_support {

inline void WriteWideFolder(const ScratchDir& dir, int individuals, int loci) {
  for (const char* name : {"mainparams", "extraparams", "smalldata", "smalldata_f"}) {
    dir.CopyIn(std::filesystem::path(VELTRO_FIXTURES) / "small" / name, name);
  }
  std::string markers = "name\tchromosome\tbp\tcM\tid\tallele1\tallele2\n";
  for (int l = 0; l < loci; ++l) markers += "m\t1\t" + std::to_string(l + 1) + "\t0\tm\tA\tC\n";
  std::string samples = "label\tfamily_id\tsample_id\tphenotype\n";
  for (int n = 0; n < individuals; ++n) samples += "i\ti\ti" + std::to_string(n) + "\t1\n";
  dir.Write("markers.tsv", markers);
  dir.Write("samples.tsv", samples);
}

}  // namespace testing_support
}  // namespace veltro

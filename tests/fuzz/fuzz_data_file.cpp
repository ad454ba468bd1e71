// Data-file reader and allele recoding. The first bytes choose the layout
// (counts up to 6, ploidy 1 to 3, every column switch, the missing code, the
// phase settings); combinations the setting checks refuse are skipped. The
// rest is the file. A failed read ends through Kill; a clean one recodes
// every allele copy to an index of its locus or to the missing code.
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "config/params.h"
#include "driver/run_arrays.h"
#include "fuzz_support.h"
#include "input/datain.h"

namespace {

using veltro::fuzzing::Prefix;

constexpr int kMissingCodes[] = {-9, 0, 1, 2, 99, -1};

veltro::Settings LayoutFrom(Prefix& prefix) {
  veltro::Settings s;
  veltro::PresetValues(s);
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

bool Accepted(veltro::Settings& s) {
  try {
    veltro::CheckParamCombinations(s);
    return true;
  } catch (const veltro::RunExit&) {
    return false;
  }
}

void RequireRecoded(const veltro::Settings& s, const veltro::RunArrays& a, int missing) {
  for (int l = 0; l < s.NUMLOCI; ++l) {
    const int alleles = a.coding.NumAlleles[static_cast<std::size_t>(l)];
    if (alleles < 0 || alleles > s.MAXALLELES) std::abort();
    for (int n = 0; n < s.NUMINDS; ++n) {
      for (int line = 0; line < s.LINES; ++line) {
        const int code = a.Genotypes[veltro::GenotypeIndex(s, n, line, l)];
        if (code != missing && (code < 0 || code >= alleles)) std::abort();
      }
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Prefix prefix(data, size);
  veltro::Settings s = LayoutFrom(prefix);
  if (!Accepted(s)) return 0;
  {
    std::FILE* file = std::fopen(s.DATAFILE.c_str(), "wb");
    if (file == nullptr || (size > 0 && std::fwrite(data, 1, size, file) != size)) std::abort();
    std::fclose(file);
  }
  veltro::fuzzing::ExpectCleanEnd([&] {
    veltro::RunArrays a;
    veltro::AllocateInputArrays(s, 1, a);
    veltro::ReadInputFile(s, s.DATAFILE, a.data, a.Genotypes);
    s.MAXALLELES = veltro::FindMaxAlleles(s, a.Genotypes);
    veltro::AllocateModelArrays(s, a);
    const int missing = veltro::CountAlleles(s, a.Genotypes, a.coding);
    RequireRecoded(s, a, missing);
  });
  std::remove(s.DATAFILE.c_str());
  return 0;
}

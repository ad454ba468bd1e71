// Data-file reader and allele recoding. The first bytes choose the layout
// (counts up to 6, ploidy 1 to 3, every column switch, the missing code, the
// phase settings); combinations the setting checks refuse are skipped. The
// rest is the file. A failed read ends through Kill; a clean one recodes
// every allele copy to an index of its locus or to the missing code. The
// file is read again in blocks of a few bytes on three threads: the read
// must end the same way and, when clean, leave the same arrays.
#include <cstdlib>
#include <string>
#include <vector>

#include "config/params.h"
#include "fuzz_support.h"
#include "input/datain.h"
#include "layout_prefix.h"
#include "run/run_arrays.h"

namespace {

using veltro::fuzzing::LayoutFrom;
using veltro::fuzzing::Prefix;

void RequireRecoded(const veltro::Settings& s, const veltro::RunArrays& a, int missing) {
  std::vector<int> copies;
  for (int n = 0; n < s.NUMINDS; ++n) {
    veltro::Settings recoded = s;
    recoded.MISSING = missing;
    veltro::ExpandCopies(recoded, a.Genotypes, n, copies);
    for (int line = 0; line < s.LINES; ++line) {
      for (int l = 0; l < s.NUMLOCI; ++l) {
        const int alleles = a.coding.NumAlleles[static_cast<std::size_t>(l)];
        if (alleles < 0 || alleles > s.MAXALLELES) std::abort();
        const int code = copies[static_cast<std::size_t>(line) * s.NUMLOCI + l];
        if (code != missing && (code < 0 || code >= alleles)) std::abort();
      }
    }
  }
}

// Reads the file with the plan; false when the read ended the run.
bool ReadWith(veltro::Settings s, veltro::RunArrays& a, const veltro::BlockPlan& plan, int& missing) {
  try {
    missing = veltro::fuzzing::ReadAndRecode(s, a, plan);
    return true;
  } catch (const veltro::RunExit& exit) {
    if (exit.status != 1) std::abort();
    return false;
  }
}

void RequireSameReads(const veltro::Settings& s) {
  veltro::RunArrays tokens, blocks;
  int tokenMissing = 0, blockMissing = 0;
  const bool tokenRead = ReadWith(s, tokens, veltro::BlockPlan{}, tokenMissing);
  const bool blockRead = ReadWith(s, blocks, veltro::BlockPlan{3, 17, 1}, blockMissing);
  if (tokenRead != blockRead) std::abort();
  if (!tokenRead) return;
  std::vector<int> tokenCopies, blockCopies;
  for (int n = 0; n < s.NUMINDS; ++n) {
    veltro::ExpandCopies(s, tokens.Genotypes, n, tokenCopies);
    veltro::ExpandCopies(s, blocks.Genotypes, n, blockCopies);
    const auto& a = tokens.data.Individuals[static_cast<std::size_t>(n)];
    const auto& b = blocks.data.Individuals[static_cast<std::size_t>(n)];
    if (tokenCopies != blockCopies || std::string(a.label) != b.label || a.pop != b.pop ||
        a.popflag != b.popflag || a.phenotype != b.phenotype) {
      std::abort();
    }
  }
  if (tokenMissing != blockMissing || tokens.coding.Translation != blocks.coding.Translation ||
      tokens.data.FixedAlleles != blocks.data.FixedAlleles) {
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Prefix prefix(data, size);
  veltro::Settings s = LayoutFrom(prefix);
  if (!veltro::fuzzing::Accepted(s)) return 0;
  veltro::fuzzing::WriteFile(s.DATAFILE, data, size);
  veltro::fuzzing::ExpectCleanEnd([&] {
    veltro::RunArrays a;
    const int missing = veltro::fuzzing::ReadAndRecode(s, a);
    RequireRecoded(s, a, missing);
  });
  RequireSameReads(s);
  std::remove(s.DATAFILE.c_str());
  return 0;
}

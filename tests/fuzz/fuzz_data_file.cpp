// Data-file reader and allele recoding. The first bytes choose the layout
// (counts up to 6, ploidy 1 to 3, every column switch, the missing code, the
// phase settings); combinations the setting checks refuse are skipped. The
// rest is the file. A failed read ends through Kill; a clean one recodes
// every allele copy to an index of its locus or to the missing code.
#include <cstdlib>
#include <string>
#include <vector>

#include "config/params.h"
#include "driver/run_arrays.h"
#include "fuzz_support.h"
#include "input/datain.h"
#include "layout_prefix.h"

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
  std::remove(s.DATAFILE.c_str());
  return 0;
}

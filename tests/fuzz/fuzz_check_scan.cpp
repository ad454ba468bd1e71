// The data-file scan of `veltro check` against the reader of the run. The
// layout comes from the first bytes as for the data-file target. Whatever
// the file, the scan gives the same in one part as in several; and when the
// reader takes the file, the scan finds its entries, its allele codes in the
// reader's order and its phenotypes, and no field the reader would refuse.
#include <cstdlib>
#include <string>
#include <vector>

#include "check/data_scan.h"
#include "config/params.h"
#include "fuzz_support.h"
#include "input/datain.h"
#include "layout_prefix.h"
#include "run/run_arrays.h"

namespace {

using veltro::check::DataScan;
using veltro::check::TokenTally;

void Require(bool holds, const char* what) {
  if (holds) return;
  std::fprintf(stderr, "check scan: %s\n", what);
  std::abort();
}

// Two tallies match when they counted equally many fields and hold the same first one, by
// individual, locus and text. A scan in parts must therefore report the same first field as a scan
// in one part.
bool SameTally(const TokenTally& a, const TokenTally& b) {
  return a.count == b.count && a.first.individual == b.first.individual && a.first.locus == b.first.locus &&
         a.first.text == b.first.text;
}

void RequireSameScan(const DataScan& a, const DataScan& b) {
  bool lines = a.lines.size() == b.lines.size();
  // The size comparison above guards the indexing: lists of unequal length skip the loop, and the
  // first unequal element ends it.
  for (std::size_t k = 0; lines && k < a.lines.size(); ++k) {
    lines = a.lines[k].entries == b.lines[k].entries && a.lines[k].lines == b.lines[k].lines;
  }
  Require(lines, "lines differ between parts");
  Require(a.tokens == b.tokens && a.carriageReturnLines == b.carriageReturnLines &&
              a.rowsStartingWithText == b.rowsStartingWithText && a.rowsStartingWithNumber == b.rowsStartingWithNumber,
          "counts differ between parts");
  Require(a.markerNames == b.markerNames && a.numericMarkerNames == b.numericMarkerNames, "names differ");
  Require(a.distances.size() == b.distances.size(), "distances differ");
  Require(a.cases == b.cases && a.controls == b.controls, "phenotypes differ");
  Require(SameTally(a.otherPhenotypes, b.otherPhenotypes) && SameTally(a.letterAlleles, b.letterAlleles) &&
              SameTally(a.otherNonIntegers, b.otherNonIntegers) && SameTally(a.phaseOutOfRange, b.phaseOutOfRange),
          "tallies differ between parts");
  Require(a.alleleCodes == b.alleleCodes, "allele codes differ between parts");
}

// Needs s and a as ReadAndRecode leaves them, since that call sets MAXALLELES and fills the coding
// and the individuals.
void RequireAgreement(const veltro::Settings& s, const veltro::RunArrays& a, const DataScan& scan) {
  Require(scan.tokens == veltro::check::ExpectedEntries(s), "entries of a file the reader takes");
  Require(scan.letterAlleles.count == 0 && scan.otherNonIntegers.count == 0 && scan.phaseOutOfRange.count == 0,
          "a field refused that the reader takes");
  for (int l = 0; l < s.NUMLOCI; ++l) {
    // Translation holds MAXALLELES slots per locus, of which the first NumAlleles are compared.
    // With MAXALLELES 4, locus index 2 starts at slot 8, and its 3 alleles take slots 8 to 10.
    const std::size_t row = static_cast<std::size_t>(l) * static_cast<std::size_t>(s.MAXALLELES);
    const int alleles = a.coding.NumAlleles[static_cast<std::size_t>(l)];
    const std::vector<int> codes(a.coding.Translation.begin() + static_cast<std::ptrdiff_t>(row),
                                 a.coding.Translation.begin() + static_cast<std::ptrdiff_t>(row) + alleles);
    Require(scan.alleleCodes[static_cast<std::size_t>(l)] == codes, "allele codes differ from the reader's");
  }
  if (s.PHENOTYPE == 0) return;
  std::int64_t cases = 0, controls = 0;
  for (const veltro::IndividualInfo& individual : a.data.Individuals) {
    cases += individual.phenotype == 1;
    controls += individual.phenotype == 0;
  }
  // Whoever is neither case nor control must be in the third tally, counted once per individual: 6
  // individuals with 2 cases and 3 controls leave 1.
  Require(
      scan.cases == cases && scan.controls == controls && scan.otherPhenotypes.count == s.NUMINDS - cases - controls,
      "phenotypes differ from the reader's");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  veltro::fuzzing::Prefix prefix(data, size);
  veltro::Settings s = veltro::fuzzing::LayoutFrom(prefix);
  // Gives 2 to 7 parts. The prefix advances data and size themselves, so this byte has to be drawn
  // before WriteFile, or it would also land in the file.
  const int parts = prefix.Pick(2, 6);
  if (!veltro::fuzzing::Accepted(s)) return 0;
  veltro::fuzzing::WriteFile(s.DATAFILE, data, size);
  // Both scans run outside ExpectCleanEnd, so even a RunExit with status 1 thrown there is not
  // accepted as a clean end. They also come before ReadAndRecode, which changes s.MAXALLELES.
  const DataScan whole = veltro::check::ScanDataFileInParts(s, s.DATAFILE, 1);
  RequireSameScan(whole, veltro::check::ScanDataFileInParts(s, s.DATAFILE, parts));
  veltro::fuzzing::ExpectCleanEnd([&] {
    veltro::RunArrays a;
    veltro::fuzzing::ReadAndRecode(s, a);
    // Reached only when the reader takes the file; a refusal leaves the lambda through RunExit,
    // and the file is still removed below.
    RequireAgreement(s, a, whole);
  });
  std::remove(s.DATAFILE.c_str());
  return 0;
}

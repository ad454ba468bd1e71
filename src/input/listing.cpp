// The ECHODATA listing of the data as read, before allele recoding:
//   Ind:   Label Pop Flag Phen : Genotype_data . . . .
//     1:  ind1    1    0    1  : 11  12  13  14  15  . . . .  19
// one line per allele copy, the columns shown only when present, at most
// 9 - (number of columns) loci and then the last locus.
#include <algorithm>
#include <cstdint>

#include "input/diagnostics.h"

namespace veltro {
namespace {

int ColumnCount(const Settings& s) {
  return (s.LABEL != 0) + (s.POPDATA != 0) + (s.POPFLAG != 0) + (s.PHENOTYPE != 0);
}

void PrintHeader(const Settings& s, std::FILE* out) {
  std::fprintf(out, "Ind:   ");
  if (s.LABEL != 0) std::fprintf(out, "%5s ", "Label");
  if (s.POPDATA != 0) std::fprintf(out, "Pop ");
  if (s.POPFLAG != 0) std::fprintf(out, "Flag ");
  if (s.PHENOTYPE != 0) std::fprintf(out, "Phen ");
  if (ColumnCount(s) > 1) std::fprintf(out, ": ");
  std::fprintf(out, "Genotype_data . . . .\n");
}

// The file code of copy `line` of individual i at locus l.
int FileCode(const Settings& s, const GenotypeTable& Genotypes, const AlleleNumbering& numbering, std::int64_t i,
             int line, int l) {
  const std::ptrdiff_t offset = Genotypes.LocusOffset(l);
  if (offset < 0) return s.MISSING;
  const std::size_t at = Genotypes.Entry(s, i * s.LINES + line, offset);
  return Genotypes.IsMissing(at) ? s.MISSING : numbering.CodeOf(l, Genotypes.AlleleAt(at));
}

void PrintCopy(const Settings& s, const GenotypeTable& Genotypes, const AlleleNumbering& numbering,
               const IndividualInfo& record, std::int64_t i, int line, std::FILE* out) {
  std::fprintf(out, "%3lld: ", static_cast<long long>(i) + 1);
  if (s.LABEL != 0) std::fprintf(out, "%5s ", record.label);
  if (s.POPDATA != 0) std::fprintf(out, "%4d ", record.pop);
  if (s.POPFLAG != 0) std::fprintf(out, "%4d ", record.popflag);
  if (s.PHENOTYPE != 0) std::fprintf(out, "%4d ", record.phenotype);
  if (ColumnCount(s) > 1) std::fprintf(out, " :");
  const int shown = std::min(9 - ColumnCount(s), s.NUMLOCI);
  for (int l = 0; l < shown; ++l) std::fprintf(out, "%3d ", FileCode(s, Genotypes, numbering, i, line, l));
  if (shown < s.NUMLOCI) {
    std::fprintf(out, " . . . . %3d\n", FileCode(s, Genotypes, numbering, i, line, s.NUMLOCI - 1));
  } else {
    std::fprintf(out, "\n");
  }
}

void PrintIndividual(const Settings& s, const GenotypeTable& Genotypes, const AlleleNumbering& numbering,
                     const std::vector<IndividualInfo>& Individuals, std::int64_t i, std::FILE* out) {
  for (int line = 0; line < s.LINES; ++line) {
    PrintCopy(s, Genotypes, numbering, Individuals[static_cast<std::size_t>(i)], i, line, out);
  }
}

}  // namespace

void PrintSomeData(const Settings& settings, const GenotypeTable& Genotypes, const AlleleNumbering& numbering,
                   const std::vector<IndividualInfo>& Individuals, std::FILE* out) {
  const std::int64_t inds = settings.NUMINDS;
  PrintHeader(settings, out);
  if (inds <= 3 * static_cast<std::int64_t>(settings.LINES)) {
    for (std::int64_t i = 0; i < inds; ++i) PrintIndividual(settings, Genotypes, numbering, Individuals, i, out);
  } else {
    // The first four, the separator, then the last two; with fewer than six
    // individuals the two blocks overlap, and each individual is listed once.
    const std::int64_t head = std::min<std::int64_t>(4, inds);
    for (std::int64_t i = 0; i < head; ++i) PrintIndividual(settings, Genotypes, numbering, Individuals, i, out);
    std::fprintf(out, "\n      *******   \n\n");
    for (std::int64_t i = std::max(head, inds - 2); i < inds; ++i) {
      PrintIndividual(settings, Genotypes, numbering, Individuals, i, out);
    }
  }
  std::fprintf(out, "\n");
}

}  // namespace veltro

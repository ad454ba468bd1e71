// Local ancestry from a file, in place of the run's own HMM: per sample (by
// sample ID) and marker (by chromosome and base-pair position), the dosage of
// the first population's ancestry, 0 to the sample's number of haplotypes.
// Three layouts are read, told apart by their content:
//
// (a) Veltro's own export (ancestry_io/local_ancestry_vcf_writer.h): a VCF
//     whose header defines FORMAT DS and not AN1/AN2; the dosage is DS,
//     read as the float it was written from.
// (b) A VCF (plain, bgzipped or BCF) whose header defines FORMAT AN1 and AN2,
//     each haplotype's most likely ancestry as an index into the header's
//     ancestry list, a line "##ancestry=<NAME=INDEX,...>"; when the header
//     also defines ANP1 and ANP2, each haplotype's posterior probabilities
//     (one per population, in index order). The dosage of population f is
//     ANP1[f] + ANP2[f], or without them [AN1 == f] + [AN2 == f].
// (c) A tab-separated forward-backward table (plain or gzipped): '#' comment
//     lines, one of which may name the reference populations in their order
//     ("#...population...: NAME NAME ..."), then a header row with the columns
//     chromosome, physical_position, genetic_position, genetic_marker_index
//     and one posterior column per sample, haplotype and population, named
//     SAMPLE:::hapH:::POP, then one row per grid position, the rows of a
//     chromosome together and in increasing physical position. The grid need
//     not be the markers': a marker's posterior of each haplotype is
//     interpolated linearly in base-pair position between the grid rows on
//     either side of it, and is that of the chromosome's first (last) row
//     before (after) the grid; its dosage is the sum over the sample's
//     haplotype columns of the population. Without a population line the
//     populations are ordered as the columns first name them.
//
// In every layout records or rows at positions that are no marker's are
// skipped and samples not asked for are ignored. Bad input throws a
// LocalAncestryError naming the file and the line (a VCF's line counted as in
// its text form), the sample or marker, what was expected and what was found:
// a file that is no layout above, a sample asked for that the file lacks, a
// marker without a record (or a chromosome without rows), a second record for
// a marker, a value that is missing or not a number, a population the file
// does not name.
#pragma once

#include <istream>
#include <string>
#include <vector>

#include "ancestry_io/prepared_tables.h"

namespace veltro {

struct AncestryDosages {
  int samples = 0;
  int loci = 0;
  std::vector<float> values;  // sample * loci + locus, samples as asked, loci as markers
};

// The dosages of samples at markers from the file at path in any layout
// above. population names the first population of layouts (b) and (c); ""
// takes the file's first (index 0, or the first named). Layout (a) has one
// population and refuses a name.
AncestryDosages ReadLocalAncestry(const std::string& path, const std::vector<MarkerRow>& markers,
                                  const std::vector<std::string>& samples, const std::string& population = "");

// Layout (c) from a stream; fileName names it in messages.
AncestryDosages ReadAncestryTable(std::istream& in, const std::string& fileName,
                                  const std::vector<MarkerRow>& markers, const std::vector<std::string>& samples,
                                  const std::string& population = "");

// The members of a run as the export names them: the sample ID of each data
// row (samples.tsv, in data-file order) that isMember marks. Throws
// LocalAncestryError when the table has not one row per data row.
std::vector<std::string> MemberSampleIds(const std::vector<SampleRow>& table, const std::vector<char>& isMember);

}  // namespace veltro

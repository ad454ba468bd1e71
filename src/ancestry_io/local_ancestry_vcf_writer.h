// The run's local ancestry as a VCF that other tools read: BGZF-compressed
// (NAME, by convention ending .vcf.gz) with a tabix index beside it (tools
// look for it as NAME.tbi).
//
// Format (VCF 4.2). Header: ##fileformat, ##source naming the program and
// version, one ##veltro_KEY=VALUE line per record describing the run (its
// settings, seed, command), a ##contig line per chromosome in map order, the
// FORMAT descriptions, then the samples. One record per marker in map order:
// CHROM, POS, ID, REF and ALT from markers.tsv (ALT "." when the marker has
// one allele), QUAL, FILTER and INFO ".". FORMAT:
//   DS  Number=1, Float: the posterior expected number of the member's allele
//       copies of first-population ancestry, 0 to PLOIDY (DosageOf);
//   AP  Number=PLOIDY, Float, phased data only: the posterior of
//       first-population ancestry of each copy, in haplotype order.
// Every value is written in the shortest decimal form that reads back as the
// same float, so a reader gets the run's floats bit for bit.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "ancestry_io/local_ancestry.h"
#include "ancestry_io/prepared_tables.h"
#include "base/output_file.h"

namespace veltro {

struct LocalAncestryRun {
  std::string source;  // program and version
  std::vector<std::pair<std::string, std::string>> records;  // KEY, VALUE: written as ##veltro_KEY=VALUE
  bool phased = false;  // whether each copy's posterior (AP) is meaningful
  int threads = 1;      // records are formatted and compressed on this many threads
};

// Writes ancestry (members in the order of samples, which names them; loci
// in the order of markers) as name and then its index as indexName, each through an
// OutputFile of registry, and prints "Output \"NAME\" created.\n" for each.
// Requires markers.size() == ancestry.loci and samples.size() ==
// ancestry.members. A file that cannot be created or written prints "Unable
// to create (write) the output file \"NAME\".\n" and ends the run through
// Kill; the final name is untouched.
void WriteLocalAncestryVcf(const std::string& name, const std::string& indexName, const std::vector<MarkerRow>& markers,
                           const std::vector<std::string>& samples, const CopyAncestry& ancestry,
                           const LocalAncestryRun& run, OutputRegistry& registry);

}  // namespace veltro

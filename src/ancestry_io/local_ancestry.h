// Local ancestry held outside the HMM: each member's posterior of
// first-population ancestry per locus and allele copy, as the genome scan
// keeps it for export, and the error every reader and writer of local
// ancestry files reports bad input with.
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <vector>

namespace veltro {

// Names the file, the line (or record) and sample or marker, what was
// expected and what was found.
struct LocalAncestryError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Posteriors of population 0, in member order, loci in map order.
struct CopyAncestry {
  int members = 0;
  int loci = 0;
  int copies = 0;             // allele copies a member has (PLOIDY)
  std::vector<float> values;  // (member * loci + locus) * copies + copy
};

// The dosage of first-population ancestry (0 to copies): the copies'
// posteriors summed in double in copy order, rounded once to float. Every
// writer and reader of a dosage forms it here, so that an exported dosage
// and the run's own are the same float.
inline float DosageOf(const CopyAncestry& ancestry, int member, int locus) {
  const std::size_t at =
      (static_cast<std::size_t>(member) * static_cast<std::size_t>(ancestry.loci) + static_cast<std::size_t>(locus)) *
      static_cast<std::size_t>(ancestry.copies);
  double sum = 0.0;
  for (int copy = 0; copy < ancestry.copies; ++copy) sum += ancestry.values[at + static_cast<std::size_t>(copy)];
  return static_cast<float>(sum);
}

}  // namespace veltro

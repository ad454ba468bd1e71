// A panel of real phased haplotypes of one chromosome region and its genetic
// map, the source of the haplotype cohorts.
//  - Haplotypes: a VCF or BCF (plain, gzipped or bgzipped) of one chromosome
//    with phased GT calls. Kept: records with two single-base alleles, every
//    call phased and observed, and a minor-allele frequency in the panel of at
//    least the floor asked for; every other record is counted and passed over.
//  - Map: lines "pos chr cM" under that header (gzipped or plain), positions
//    in bp increasing, cM not decreasing; lines of other chromosomes are
//    passed over. A marker's cM is interpolated linearly in bp between the
//    points around it; beyond the map's ends it takes the nearest end's cM.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace veltro::sim {

struct HaplotypePanel {
  std::string chromosome;            // as the VCF names it
  std::vector<std::string> samples;  // haplotypes 2s and 2s + 1 belong to sample s
  std::vector<long long> bp;         // per kept marker, increasing
  std::vector<std::string> id;       // the VCF's ID ("." when it has none)
  std::vector<double> cm;            // from the map
  std::vector<std::uint8_t> alleles; // haplotype * markers + marker: 0 REF, 1 ALT
  long long records = 0;             // records of the chromosome read
  long long notBiallelicSnp = 0;     // passed over: other than two single-base alleles
  long long notPhased = 0;           // passed over: a call unphased, missing or not diploid
  long long rare = 0;                // passed over: minor-allele frequency below the floor

  int Markers() const { return static_cast<int>(bp.size()); }
  int Haplotypes() const { return static_cast<int>(2 * samples.size()); }
  std::uint8_t Allele(int haplotype, int marker) const {
    return alleles[static_cast<std::size_t>(haplotype) * bp.size() + static_cast<std::size_t>(marker)];
  }
};

// Reads the panel and places its markers on the map. Returns false with a
// message naming the file (and the line or record) when a file cannot be
// read, the VCF holds a second chromosome after the first, no call data or
// fewer than two kept markers, or the map is malformed or has no point on
// the panel's chromosome.
bool ReadHaplotypePanel(const std::string& vcfPath, const std::string& mapPath, double minMaf,
                        HaplotypePanel& panel, std::string& error);

}  // namespace veltro::sim

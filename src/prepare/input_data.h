// What the genotype readers hand to the rest of `veltro prepare`: the samples,
// the kept markers and their genotypes, held as one byte per genotype in
// marker-major order (the order of a .bed and of a VCF), so that reading
// streams and the data file is written by transposing blocks of samples.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "config/prepared_folder.h"

namespace veltro::prepare {

// Data-file phenotype codes.
constexpr int kCase = 1;
constexpr int kControl = 0;
constexpr int kNeither = kNeitherPhenotype;

struct Sample {
  std::string familyId;
  std::string sampleId;
  int phenotype = kNeither;  // kCase, kControl or kNeither
};

// One marker of the input. Allele 1 is written as code 1 in the data file
// (a VCF's REF, the sixth column of a .bim), allele 2 as code 2 (ALT, the
// fifth .bim column: the allele whose frequency a .P gives).
struct Marker {
  std::string chromosome;  // as written in the input
  int autosome = 0;        // 1 to 22, 0 for any other chromosome
  std::string id;          // as written in the input ("." for none)
  std::string uniqueId;    // id, or CHROM:POS:REF:ALT where id is "." or shared (AssignUniqueIds)
  long long bp = 0;
  double cm = 0.0;         // genetic position, from the .bim or the map
  std::string allele1, allele2;
  long long inputRow = 0; // position among all markers of the input, from 0 (a .P row)
  long long autosomeRow = 0;  // position among the input's markers on autosomes, from 0 (a .P row)
};

// Allele copy values in a genotype byte: copy 0 in bits 0-1, copy 1 in bits 2-3.
constexpr std::uint8_t kAllele1 = 0;
constexpr std::uint8_t kAllele2 = 1;
constexpr std::uint8_t kNoAllele = 2;  // missing

constexpr std::uint8_t GenotypeByte(std::uint8_t copy0, std::uint8_t copy1) {
  return static_cast<std::uint8_t>(copy0 | (copy1 << 2));
}
constexpr std::uint8_t CopyOf(std::uint8_t genotype, int copy) {
  return static_cast<std::uint8_t>((genotype >> (2 * copy)) & 3);
}

// PLINK's phenotype coding, in .fam files and phenotype files alike: "2"
// case, "1" control, "0", "-9" or "NA" neither. False for any other text.
bool PlinkPhenotype(const std::string& text, int& code);

// 1 to 22 for "1" to "22" or "chr1" to "chr22", else 0.
int AutosomeNumber(const std::string& chromosome);

struct InputData {
  std::string genotypeFile;         // for messages and the log
  std::vector<Sample> samples;
  std::vector<Marker> markers;      // kept markers (autosomes), in input order
  long long inputMarkers = 0;       // every marker of the input, kept or not
  long long autosomeMarkers = 0;    // the input's markers on autosomes, kept or not
  std::map<std::string, long long> skipped;  // markers left out, per chromosome that is no autosome
  long long outsideRegion = 0;      // markers on autosomes left out by --chr or --region
  bool unwrapped = false;           // a VCF or BCF inside another gzip layer (prepare/variant_file_open.h)
  std::vector<std::uint8_t> genotypes;  // marker * samples + sample
  bool phased = false;              // every call of the input is phased
  bool geneticPositions = false;    // the input itself gave cM positions
};

}  // namespace veltro::prepare

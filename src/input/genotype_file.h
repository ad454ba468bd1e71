// The binary genotype file: a copy of the individuals and genotypes of a
// prepared text data file (two rows per individual: label, population,
// phenotype, one code per locus), which the analysis reads in place of the
// text's individual rows. The text file stays the run's input: its two
// header rows (marker names, map distances) are read from it, and the
// binary file is used only while it matches it.
//
// Format, integers little-endian:
//   offset 0   8 bytes  magic "VELTROGT"
//          8   u32      format version, 1
//         12   u32      copies per individual (PLOIDY), 2
//         16   u64      individuals
//         24   u64      loci
//         32   i32      the text file's missing code
//         36   u32      CRC-32 of the whole text file
//         40   u64      bytes of the text file
//         48   i64      the text file's modification time, ns since 1970
//         56   u64      offset of the genotype rows from the start of the file
//         64   per locus: u8 count of its codes (at most 3), then each code
//                  as i32, in order of first occurrence in the text file
//              per individual: u8 label length, the label's bytes, i32
//                  population, i32 phenotype
//   rows       per individual, per copy: (loci + 3) / 4 bytes, the copy of
//              locus l in bits 2 * (l % 4) and 2 * (l % 4) + 1 of byte l / 4:
//              the index of its code in the locus's list, 3 when missing
// A row starts on a byte, so that a reader of some loci seeks to them.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "base/arrays.h"
#include "base/genotype_table.h"
#include "base/settings.h"
#include "input/allele_numbering.h"

namespace veltro {

inline constexpr std::uint32_t kGenotypeFileVersion = 1;

struct GenotypeFileHeader {
  std::uint32_t copies = 2;
  std::uint64_t individuals = 0;
  std::uint64_t loci = 0;
  std::int32_t missing = -9;
  std::uint32_t textCrc32 = 0;
  std::uint64_t textBytes = 0;
  std::int64_t textModified = 0;  // ns since 1970
};

// One individual's leading columns.
struct GenotypeFileIndividual {
  std::string label;
  int pop = 0;
  int phenotype = 0;
};

// Where the data file reader took the individuals and genotypes from.
struct GenotypeSource {
  bool binary = false;  // the binary genotype file, not the text rows
  std::string note;     // why a binary file beside the data file was not read; "" when none was there
};

// The binary file beside the text data file at textPath.
std::string GenotypeFilePath(const std::string& textPath);

// The text file's bytes, modification time and CRC-32 into header; false
// when it cannot be read.
bool DescribeTextFile(const std::string& textPath, GenotypeFileHeader& header);

// Bytes of one row of loci copies.
std::uint64_t GenotypeRowBytes(std::uint64_t loci);

// Writes everything before the rows: the header (its row offset computed
// here), codes (per locus, at most 3) and individuals. False when a write
// fails or a list does not fit the format.
bool WriteGenotypeFileHead(std::FILE* out, const GenotypeFileHeader& header,
                           const std::vector<std::vector<int>>& codes,
                           const std::vector<GenotypeFileIndividual>& individuals);

// Packs one row: indices[l] is copy l's code index (0 to 2) or 3 when
// missing; row becomes GenotypeRowBytes(loci) bytes.
void PackGenotypeRow(const std::uint8_t* indices, std::uint64_t loci, std::vector<std::uint8_t>& row);

// Reads the binary file beside textPath into data.Individuals, Genotypes
// (sized by the caller, a shard's loci only: each row's bytes of those loci
// are read, not the others) and numbering (reset here), when it exists and
// matches the settings (the layout a prepared folder's parameter files give,
// NUMINDS, NUMLOCI, MISSING) and the text file (bytes, and modification time
// or else CRC-32) and has the size its header gives. Returns true when it
// was read. Otherwise changes nothing and returns false, with why in note
// ("" when there is no binary file). A read that fails after those checks
// prints "Unable to read the file PATH." and ends the run through Kill.
bool ReadGenotypeFile(const Settings& settings, const std::string& textPath, InputData& data,
                      GenotypeTable& Genotypes, AlleleNumbering& numbering, std::string& note);

}  // namespace veltro

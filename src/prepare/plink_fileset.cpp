/*
 * Loads a PLINK binary fileset into an InputData. The .fam gives the samples and the .bim the
 * markers; both are read first because the .bed's size is checked against their counts. A keep
 * flag per .bim row, set from the autosome and the region, then decides which blocks of the .bed
 * are unpacked, so the genotype array has one row per kept marker, in the order of data.markers.
 */
#include "prepare/plink_fileset.h"

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>

#include "prepare/prepare_error.h"
#include "base/file_handle.h"
#include "prepare/phenotype_file.h"
#include "prepare/text_table.h"

namespace veltro::prepare {
namespace {

// The genotype byte of each two-bit .bed value.
constexpr std::array<std::uint8_t, 4> kBedGenotype = {
    GenotypeByte(kAllele2, kAllele2),    // 00: homozygous fifth-column allele
    GenotypeByte(kNoAllele, kNoAllele),  // 01: missing
    GenotypeByte(kAllele1, kAllele2),    // 10: heterozygous
    GenotypeByte(kAllele1, kAllele1),    // 11: homozygous sixth-column allele
};

// Expects data.samples and data.markers to be filled, and keep to hold one flag per .bim row with
// as many true ones as data.markers has entries; otherwise the unpacked rows would not fit the
// array.
void ReadBed(const std::string& path, InputData& data, const std::vector<bool>& keep) {
  const std::size_t samples = data.samples.size();
  // Rounds up to whole bytes: 5 samples take (5 + 3) / 4 = 2 bytes.
  const std::size_t bytesPerMarker = (samples + 3) / 4;
  FileHandle file(std::fopen(path.c_str(), "rb"));
  // On Linux fopen can open a directory for reading, hence the second test.
  if (!file || std::filesystem::is_directory(path)) throw PrepareError("cannot open " + path);
  unsigned char magic[3] = {0, 0, 0};
  const std::size_t got = std::fread(magic, 1, 3, file.get());
  if (got < 2 || magic[0] != 0x6c || magic[1] != 0x1b) {
    throw PrepareError(path + ": not a PLINK .bed file (its first two bytes are not 0x6c 0x1b)");
  }
  if (got < 3 || magic[2] != 0x01) {
    throw PrepareError(path + ": not in SNP-major mode (its third byte is not 0x01); rewrite it with PLINK's --make-bed");
  }
  // Counts every .bim row, kept or not: 5 samples and 10 markers need 3 + 2 * 10 = 23 bytes.
  const unsigned long long expected = 3 + bytesPerMarker * static_cast<unsigned long long>(keep.size());
  const unsigned long long size = std::filesystem::file_size(path);
  if (size != expected) {
    throw PrepareError(path + ": " + std::to_string(size) + " bytes, but " + std::to_string(keep.size()) +
                       " markers of the .bim and " + std::to_string(samples) + " samples of the .fam need " +
                       std::to_string(expected));
  }
  // Sized only now: a .bim and .fam of many lines beside a .bed too short
  // for them must be refused without first asking for their product.
  data.genotypes.resize(data.markers.size() * samples);
  std::vector<unsigned char> packed(bytesPerMarker);
  std::size_t kept = 0;
  for (std::size_t m = 0; m < keep.size(); ++m) {
    if (std::fread(packed.data(), 1, bytesPerMarker, file.get()) != bytesPerMarker) {
      throw PrepareError(path + ": cannot read marker " + std::to_string(m + 1));
    }
    // The block is read before this test, since reading is what moves the file on to the next
    // marker.
    if (!keep[m]) continue;
    UnpackBedMarker(packed.data(), samples, &data.genotypes[kept * samples]);
    ++kept;
  }
}

}  // namespace

std::vector<Sample> ReadFam(std::istream& in, const std::string& name) {
  TextTable table(in, name);
  std::vector<Sample> samples;
  for (std::vector<std::string> fields; table.Next(fields);) {
    if (fields.size() != 6) {
      throw PrepareError(table.Where() + "expected 6 columns (FID IID father mother sex phenotype), found " +
                         std::to_string(fields.size()));
    }
    samples.push_back({fields[0], fields[1], PhenotypeField(table.Where(), fields[5])});
  }
  if (samples.empty()) throw PrepareError(name + ": no samples");
  return samples;
}

std::vector<Marker> ReadBim(std::istream& in, const std::string& name) {
  TextTable table(in, name);
  std::vector<Marker> markers;
  for (std::vector<std::string> fields; table.Next(fields);) {
    if (fields.size() != 6) {
      throw PrepareError(table.Where() + "expected 6 columns (chromosome ID cM bp allele1 allele2), found " +
                         std::to_string(fields.size()));
    }
    Marker marker;
    marker.chromosome = fields[0];
    marker.autosome = AutosomeNumber(fields[0]);
    marker.id = fields[1];
    if (!ParseReal(fields[2], marker.cm)) throw PrepareError(table.Where() + "cM " + Quoted(fields[2]) + " is not a number");
    if (!ParseInteger(fields[3], marker.bp) || marker.bp < 0) {
      throw PrepareError(table.Where() + "bp " + Quoted(fields[3]) + " is not a position");
    }
    marker.allele2 = fields[4];
    marker.allele1 = fields[5];
    // The row in the .bim, which stays with the marker when others are dropped, so that a .P row
    // can still be found by it.
    marker.inputRow = static_cast<long long>(markers.size());
    markers.push_back(marker);
  }
  if (markers.empty()) throw PrepareError(name + ": no markers");
  return markers;
}

void UnpackBedMarker(const unsigned char* packed, std::size_t samples, std::uint8_t* genotypes) {
  // Sample 5 sits in byte 5 / 4 = 1, shifted down by 2 * (5 % 4) = 2 bits.
  for (std::size_t n = 0; n < samples; ++n) genotypes[n] = kBedGenotype[(packed[n / 4] >> (2 * (n % 4))) & 3];
}

InputData ReadPlinkFileset(const std::string& prefix, const GenomeRegion& region) {
  InputData data;
  data.genotypeFile = prefix + ".bed";
  {
    std::ifstream fam = OpenTextFile(prefix + ".fam");
    data.samples = ReadFam(fam, prefix + ".fam");
  }
  std::vector<Marker> all;
  {
    std::ifstream bim = OpenTextFile(prefix + ".bim");
    all = ReadBim(bim, prefix + ".bim");
  }
  data.inputMarkers = static_cast<long long>(all.size());
  std::vector<bool> keep(all.size());
  for (std::size_t m = 0; m < all.size(); ++m) {
    if (all[m].autosome == 0) {
      ++data.skipped[all[m].chromosome];
      continue;
    }
    // Numbered before the region test, so that the row in a .P made on the autosomes does not
    // depend on the region.
    all[m].autosomeRow = data.autosomeMarkers++;
    keep[m] = region.Contains(all[m].autosome, all[m].bp);
    if (!keep[m]) {
      ++data.outsideRegion;
      continue;
    }
    // One nonzero cM among the kept markers is enough to accept the column as positions.
    data.geneticPositions = data.geneticPositions || all[m].cm != 0.0;
    data.markers.push_back(all[m]);
  }
  ReadBed(data.genotypeFile, data, keep);
  return data;
}

}  // namespace veltro::prepare

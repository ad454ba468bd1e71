// PLINK 1 binary filesets: PREFIX.fam (FID IID father mother sex phenotype,
// phenotype 2 case, 1 control, 0 or -9 neither), PREFIX.bim (chromosome, ID,
// cM, bp, allele 1, allele 2) and PREFIX.bed (the bytes 0x6c 0x1b 0x01 for
// SNP-major mode, then per marker ceil(samples / 4) bytes, two bits per
// sample from the low bits up: 00 homozygous for the .bim's fifth-column
// allele, 10 heterozygous, 11 homozygous for the sixth-column allele, 01
// missing).
#pragma once

#include <istream>
#include <string>
#include <vector>

#include "prepare/genome_region.h"
#include "prepare/input_data.h"

namespace veltro::prepare {

// Reads the three files of the fileset, keeping the markers of autosomes
// within region.
// Throws PrepareError on a malformed line, a phenotype other than 2, 1, 0 or
// -9, a .bed that is not in SNP-major mode or whose size does not match the
// .bim and .fam.
InputData ReadPlinkFileset(const std::string& prefix, const GenomeRegion& region = {});

// The pieces, for tests: a .fam or .bim table read from a stream.
std::vector<Sample> ReadFam(std::istream& in, const std::string& name);
std::vector<Marker> ReadBim(std::istream& in, const std::string& name);

// Unpacks one marker's .bed bytes into genotype bytes (heterozygotes list
// allele 1 first).
void UnpackBedMarker(const unsigned char* packed, std::size_t samples, std::uint8_t* genotypes);

}  // namespace veltro::prepare

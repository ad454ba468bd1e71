// VCF and BCF files, plain or bgzipped, read with htslib. Genotypes come from
// the GT field: "0|1" is phased (copy 0 is the allele before the bar), "0/1"
// unphased (listed with allele 1 first whatever the file's order, as a .bed
// gives them), "." or "./." missing. Only biallelic records are taken, since a
// .P gives one frequency per marker. Sample IDs serve as both family and
// sample ID (as when PLINK converts a VCF).
#pragma once

#include <string>

#include "prepare/input_data.h"

namespace veltro::prepare {

// Reads the whole file, keeping the records of autosomes. Throws PrepareError
// naming the record (its number, chromosome and position) for a file without
// a GT field, a record with more than two alleles, a call that is not
// diploid, or a sample whose calls are phased at some records and unphased at
// others. The data are phased when every call is.
InputData ReadVcf(const std::string& path);

}  // namespace veltro::prepare

// VCF and BCF files, plain or bgzipped, read with htslib. Genotypes come from
// the GT field: "0|1" is phased (copy 0 is the allele before the bar), "0/1"
// unphased (listed with allele 1 first whatever the file's order, as a .bed
// gives them); ".", "./.", ".|.", a sample column "." and a call with one
// copy missing ("0/.") are missing. Only biallelic records are taken, since
// a .P gives one frequency per marker. Sample IDs serve as both family and
// sample ID (as when PLINK converts a VCF).
//
// htslib passes over some faults and ends the process on others, so each
// line of a text VCF is checked before htslib parses it (prepare/vcf_line.h),
// a BCF's declared lengths are checked against the file's size before htslib
// allocates them, and every record htslib returns is checked for what it may
// leave unset. Where htslib itself refuses, its own message is quoted.
#pragma once

#include <string>

#include "prepare/genome_region.h"
#include "prepare/input_data.h"

namespace veltro::prepare {

struct VcfReading {
  GenomeRegion region;    // the records kept, of those on autosomes
  bool unphased = false;  // read every call as unphased (its alleles in allele order)
};

// Reads the whole file, keeping the records of autosomes within
// reading.region; a file gzipped around a BCF or VCF is read as
// prepare/variant_file_open.h says. Throws PrepareError naming the file and
// the line (text VCF) or record number, with the record's CHROM:POS when
// known, for: a file that is no VCF or BCF; a header htslib refuses, without
// samples, or without a FORMAT field GT of type String; a line without 9
// columns plus one per sample, with an empty CHROM, a POS that is not a
// whole number from 1, or an empty FORMAT key; a record htslib refuses or
// leaves without REF or ID; a kept record with more than two alleles; a
// call of one (not missing) or more than two copies, or of an allele the
// record lacks (naming the sample); a sample whose calls are phased at some
// records and unphased at others (unless reading.unphased). The data are
// phased when every call is.
InputData ReadVcf(const std::string& path, const VcfReading& reading = {});

}  // namespace veltro::prepare

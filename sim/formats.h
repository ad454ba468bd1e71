// The cohort in the formats of real studies, for `veltro prepare` and other
// tools; every marker has two alleles, "A" (code 1) and "G" (code 2), and a
// base-pair position of 100 per micro-Morgan plus its index from 1 (so 1 cM
// is about 1 Mb and no two markers share a position):
//  - cohort.bed/.bim/.fam: a PLINK 1 fileset in SNP-major mode; the .bim
//    gives cM and lists "G" as allele 1 (fifth column) and "A" as allele 2;
//    FID and IID are the label, the phenotype 2 case, 1 control, -9 unscored;
//  - cohort.vcf: VCF 4.2 with GT only, REF "A", ALT "G", "|" between the
//    copies when phased, "/" otherwise, "." for missing; with it cohort.pheno,
//    the phenotypes in PLINK's layout (header "FID IID phenotype");
//  - cohort.Q: per individual the written proportions of the first and the
//    second population; cohort.P: per marker the written frequencies of "G"
//    (.bim fifth column, VCF ALT) in the first and the second population;
//  - cohort.map: the genetic map, "chromosome bp cM" under a header line;
//  - cohort.groups (haplotype cohorts): "sample group" under that header,
//    the panel's samples and the group (1 first, 2 second population) whose
//    haplotypes stand for that ancestry.
// A haplotype cohort has the panel's base-pair positions instead.
#pragma once

#include <string>
#include <vector>

#include "cohort.h"
#include "estimates.h"
#include "options.h"
#include "writer.h"

namespace veltro::sim {

// Base-pair position of a locus: the real one of a haplotype cohort.
long long BasePairs(const MarkerMap& map, int locus);

// The texts of cohort.Q and cohort.P.
struct AncestryTexts {
  std::string q;
  std::string p;
};

// Those of a two-population cohort, from its written estimates.
AncestryTexts TwoPopulationTexts(const Cohort& cohort, const Estimates& estimates);

// The files that the format options ask for, and their names.
std::vector<std::string> FormatNames(const SimOptions& options);
std::vector<OutputFile> FormatFiles(const SimOptions& options, const Cohort& cohort, const AncestryTexts& ancestry);

}  // namespace veltro::sim

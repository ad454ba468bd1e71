/*
 * Renders a finished cohort and its written estimates as the contents of files that other genetics
 * tools read. FormatFiles picks the formats from the options and calls a builder for each file;
 * the builders walk individuals and loci in stored order, so rows and columns line up between
 * files. BasePairs gives the position for the .bim, VCF and map alike, which keeps a marker at the
 * same place in all three. The two ancestry texts are made beforehand by the caller, with
 * TwoPopulationTexts for two populations.
 */
#include "formats.h"

#include <cmath>
#include <cstdio>

namespace veltro::sim {
namespace {

// A position in micro-Morgans as cM, with four decimals.
std::string CentiMorgans(long long micro) {
  char text[32];
  // One cM is 10000 micro-Morgans, so 1234567 becomes "123.4567" without rounding.
  std::snprintf(text, sizeof text, "%lld.%04lld", micro / 10000, micro % 10000);
  return text;
}

int Allele(const Cohort& cohort, size_t individual, int copy, int locus) {
  const size_t loci = static_cast<size_t>(LocusCount(cohort));
  return cohort.alleles[(2 * individual + static_cast<size_t>(copy)) * loci + static_cast<size_t>(locus)];
}

std::string FamText(const Cohort& cohort) {
  std::string text;
  for (const Individual& person : cohort.individuals) {
    const char* phenotype = person.phenotype == 1 ? "2" : (person.phenotype == 0 ? "1" : "-9");
    text += person.label + " " + person.label + " 0 0 0 " + phenotype + "\n";
  }
  return text;
}

std::string BimText(const Cohort& cohort) {
  std::string text;
  for (int l = 0; l < LocusCount(cohort); ++l) {
    const size_t i = static_cast<size_t>(l);
    // "G" stands first because BedCode counts copies of code 2; swapping the two columns here
    // would invert the genotypes of the .bed file.
    text += std::to_string(cohort.map.chromosome[i]) + "\t" + cohort.map.name[i] + "\t" +
            CentiMorgans(cohort.map.position[i]) + "\t" + std::to_string(BasePairs(cohort.map, l)) + "\tG\tA\n";
  }
  return text;
}

// Two bits per individual: 00 two copies of "G", 10 one, 11 none, 01 missing.
unsigned BedCode(int copy0, int copy1) {
  // A .bed genotype has no half-missing state, so one missing copy makes the whole genotype
  // missing, whereas VcfText marks each copy by itself.
  if (copy0 == kMissingCode || copy1 == kMissingCode) return 1;
  const int gCopies = (copy0 == 2) + (copy1 == 2);
  return gCopies == 2 ? 0 : (gCopies == 1 ? 2 : 3);
}

std::string BedText(const Cohort& cohort) {
  const size_t people = cohort.individuals.size();
  // Rounded up to whole bytes, since each marker starts on a new byte: 5 individuals take 2 bytes,
  // and the unused high bits stay 0.
  const size_t bytes = (people + 3) / 4;
  // The two PLINK magic bytes, then 1 for SNP-major order, which the loop below follows with one
  // block per marker.
  std::string text = {'\x6c', '\x1b', '\x01'};
  for (int l = 0; l < LocusCount(cohort); ++l) {
    std::string block(bytes, '\0');
    for (size_t n = 0; n < people; ++n) {
      const unsigned code = BedCode(Allele(cohort, n, 0, l), Allele(cohort, n, 1, l));
      // The first of four individuals takes the lowest two bits: n = 5 goes to byte 1, shifted
      // left by 2.
      block[n / 4] = static_cast<char>(static_cast<unsigned char>(block[n / 4]) | (code << (2 * (n % 4))));
    }
    text += block;
  }
  return text;
}

// Beyond every marker of chromosome c (from 0): derived positions stay below
// 100 bp per micro-Morgan of its length plus the locus count.
long long ContigLength(const SimOptions& o, const Cohort& cohort, int c) {
  if (cohort.map.basePairs.empty()) {
    // Lengths are in Morgans: 1.5 gives 1500000 micro-Morgans and, with 20 loci, a contig of
    // 150000021 bp, just above the highest possible derived position of 150000020.
    const long long micro = std::llround(o.chromosomeLength[static_cast<size_t>(c)] * kMicro);
    return 100 * micro + LocusCount(cohort) + 1;
  }
  // Loci are in map order, so the last match is the chromosome's highest position; a chromosome
  // without loci gets length 1.
  long long last = 0;
  for (int l = 0; l < LocusCount(cohort); ++l) {
    if (cohort.map.chromosome[static_cast<size_t>(l)] == c + 1) last = BasePairs(cohort.map, l);
  }
  return last + 1;
}

std::string VcfText(const SimOptions& o, const Cohort& cohort) {
  std::string text = "##fileformat=VCFv4.2\n##source=veltro-sim\n";
  for (int c = 0; c < o.chromosomes; ++c) {
    text += "##contig=<ID=" + std::to_string(c + 1) + ",length=" + std::to_string(ContigLength(o, cohort, c)) + ">\n";
  }
  text += "##FORMAT=<ID=GT,Number=1,Type=String,Description=\"Genotype\">\n";
  text += "#CHROM\tPOS\tID\tREF\tALT\tQUAL\tFILTER\tINFO\tFORMAT";
  for (const Individual& person : cohort.individuals) text += "\t" + person.label;
  text += "\n";
  const char separator = o.phased ? '|' : '/';
  for (int l = 0; l < LocusCount(cohort); ++l) {
    const size_t i = static_cast<size_t>(l);
    text += std::to_string(cohort.map.chromosome[i]) + "\t" + std::to_string(BasePairs(cohort.map, l)) + "\t" +
            cohort.map.name[i] + "\tA\tG\t.\tPASS\t.\tGT";
    for (size_t n = 0; n < cohort.individuals.size(); ++n) {
      text += '\t';
      for (int copy = 0; copy < 2; ++copy) {
        const int code = Allele(cohort, n, copy, l);
        if (copy == 1) text += separator;
        // Codes count from 1 but VCF alleles from 0 for REF, so code 1 prints as 0 and code 2 as
        // 1. A single character holds indices up to 9 only.
        text += code == kMissingCode ? '.' : static_cast<char>('0' + code - 1);
      }
    }
    text += "\n";
  }
  return text;
}

std::string PhenoText(const Cohort& cohort) {
  std::string text = "FID IID phenotype\n";
  for (const Individual& person : cohort.individuals) {
    const char* phenotype = person.phenotype == 1 ? "2" : (person.phenotype == 0 ? "1" : "-9");
    text += person.label + " " + person.label + " " + phenotype + "\n";
  }
  return text;
}

std::string QText(const Estimates& e) {
  std::string text;
  // The second share is the integer remainder of the first, so each row adds up to exactly one:
  // 250000 gives "0.250000 0.750000".
  for (long long q : e.q) text += Millionths(q) + " " + Millionths(kMicro - q) + "\n";
  return text;
}

// The written frequency of code 2 in each population (0 when it was not observed).
std::string PText(const Cohort& cohort, const Estimates& e) {
  std::string text;
  for (int l = 0; l < LocusCount(cohort); ++l) {
    const size_t begin = static_cast<size_t>(e.offset[static_cast<size_t>(l)]);
    // A locus's alleles end where the next locus's begin; the last locus has no next offset and
    // ends with the code list.
    const size_t end = l + 1 < LocusCount(cohort) ? static_cast<size_t>(e.offset[static_cast<size_t>(l + 1)]) : e.code.size();
    long long freq[2] = {0, 0};
    for (size_t k = begin; k < end; ++k) {
      if (e.code[k] != 2) continue;
      freq[0] = e.freq[2 * k];
      freq[1] = e.freq[2 * k + 1];
    }
    text += Millionths(freq[0]) + " " + Millionths(freq[1]) + "\n";
  }
  return text;
}

std::string GroupsText(const Cohort& cohort) {
  std::string text = "sample group\n";
  for (const auto& [sample, group] : cohort.panelGroups) text += sample + " " + std::to_string(group + 1) + "\n";
  return text;
}

std::string MapText(const Cohort& cohort) {
  std::string text = "chromosome bp cM\n";
  for (int l = 0; l < LocusCount(cohort); ++l) {
    const size_t i = static_cast<size_t>(l);
    text += std::to_string(cohort.map.chromosome[i]) + " " + std::to_string(BasePairs(cohort.map, l)) + " " +
            CentiMorgans(cohort.map.position[i]) + "\n";
  }
  return text;
}

}  // namespace

long long BasePairs(const MarkerMap& map, int locus) {
  const size_t l = static_cast<size_t>(locus);
  // Adding the locus index separates markers that share a genetic position: loci 7 and 8 at 5000
  // micro-Morgans get 500008 and 500009.
  return map.basePairs.empty() ? 100 * map.position[l] + locus + 1 : map.basePairs[l];
}

// Repeats the conditions, names and order of FormatFiles without building any contents; a format
// added to one has to be added to the other.
std::vector<std::string> FormatNames(const SimOptions& o) {
  std::vector<std::string> names;
  const std::string stem = kDataFileName;
  if (o.plink) names.insert(names.end(), {stem + ".bed", stem + ".bim", stem + ".fam"});
  if (o.vcf) names.insert(names.end(), {stem + ".vcf", stem + ".pheno"});
  if (o.ancestryFiles) names.insert(names.end(), {stem + ".Q", stem + ".P"});
  if (o.geneticMap) names.push_back(stem + ".map");
  if (!o.haplotypes.empty()) names.push_back(stem + ".groups");
  return names;
}

AncestryTexts TwoPopulationTexts(const Cohort& cohort, const Estimates& e) { return {QText(e), PText(cohort, e)}; }

std::vector<OutputFile> FormatFiles(const SimOptions& o, const Cohort& cohort, const AncestryTexts& ancestry) {
  std::vector<OutputFile> files;
  const std::string stem = kDataFileName;
  if (o.plink) {
    files.push_back({stem + ".bed", BedText(cohort)});
    files.push_back({stem + ".bim", BimText(cohort)});
    files.push_back({stem + ".fam", FamText(cohort)});
  }
  if (o.vcf) {
    files.push_back({stem + ".vcf", VcfText(o, cohort)});
    files.push_back({stem + ".pheno", PhenoText(cohort)});
  }
  if (o.ancestryFiles) {
    files.push_back({stem + ".Q", ancestry.q});
    files.push_back({stem + ".P", ancestry.p});
  }
  if (o.geneticMap) files.push_back({stem + ".map", MapText(cohort)});
  if (!o.haplotypes.empty()) files.push_back({stem + ".groups", GroupsText(cohort)});
  return files;
}

}  // namespace veltro::sim

// Command line of veltro-sim: long options, each with a default, so that
// "veltro-sim --out DIR" alone describes a complete cohort. Parsing and
// checking are separate steps so that tests can feed argument lists directly.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace veltro::sim {

struct SimOptions {
  std::string out;                        // folder to write; required
  std::uint64_t seed = 1;                 // seed of the simulator's own generator
  int cases = 200;                        // admixed individuals with phenotype 1
  int controls = 200;                     // admixed individuals with phenotype 0; 0: cases only
  int chromosomes = 3;                    // chromosome count
  bool chromosomesGiven = false;         // else a list of lengths or marker counts sets the count
  std::vector<double> chromosomeLength{1.0};  // Morgans; one value for all or one per chromosome
  std::vector<int> markers{100};          // markers per chromosome; one value or one per chromosome
  bool mapGiven = false;                 // --chromosome-length or --markers was given
  std::string haplotypes;                 // phased VCF/BCF of one region: a haplotype cohort; empty: simulated markers
  std::string haplotypeMap;              // its genetic map, "pos chr cM"
  int regionCopies = 1;                  // haplotype cohort: copies of the region laid end to end per chromosome
  double minMaf = 0.01;                  // haplotype cohort: least minor-allele frequency of a panel marker
  double delta = 0.4;                     // mean allele-frequency difference between the populations
  bool deltaGiven = false;
  double multiallelicShare = 0.0;        // share of markers with 3 to 6 alleles, in [0, 1]
  int ancestries = 2;                     // ancestral populations; 3 to 8: a cohort for veltro prepare --ancestries
  std::vector<double> ancestryMeans;     // 3 or more: mean proportion of each population; empty: equal shares
  double concentration = 20.0;            // 3 or more: Dirichlet concentration of the proportions (sum of its parameters)
  int riskPopulation = 1;                // 3 or more: the population whose ancestry carries the risk, from 1
  double admixtureMean = 0.5;            // mean proportion of ancestry from the first population
  double admixtureSd = 0.15;             // its standard deviation (Beta distribution)
  int parental = 0;                       // individuals of each ancestral population (pop 1 and pop 2)
  double generations = 10.0;              // r: ancestry switching rate per Morgan
  int diseaseChromosome = 1;             // from 1
  double diseasePosition = -1.0;         // Morgans; negative: middle of the disease chromosome
  bool diseasePositionGiven = false;
  double riskRatio = 2.0;                // relative risk per copy of first-population ancestry; 1: none
  double missingRate = 0.0;              // probability that a genotype is missing, in [0, 1]
  bool phased = false;                    // write phased haplotypes instead of unphased genotypes
  bool sortedAlleles = false;            // unphased: lower allele code first, as converted files list them
  double estimationNoise = 0.0;          // sd of the noise added to the written estimates
  int mcreps = 100;                       // MCREPS of the analysis
  int extremes = 0;                       // EXTREMES of the analysis
  bool plink = false;                     // also write a PLINK fileset
  bool vcf = false;                       // also write a VCF and a phenotype file
  bool ancestryFiles = false;            // also write .Q and .P files
  bool geneticMap = false;               // also write a genetic map
  bool force = false;                     // overwrite existing files
  bool help = false;                      // print the usage text and stop
  bool version = false;                   // print the version and stop
};

// Reads argv[1..argc-1] into options (defaults for what is not given). Accepts
// "--name value" and "--name=value". Returns false with a one-line message in
// error for an unknown option, a missing value or a value that is not a
// number of the right kind; options is then partly filled.
bool ParseOptions(int argc, const char* const* argv, SimOptions& options, std::string& error);

// Checks the parsed options and completes them (a haplotype cohort after
// ApplyPanelLayout has set its map): expands one chromosome length
// or marker count to every chromosome and sets the default disease position.
// Returns false with a one-line message naming the option on the first bad
// value (a negative count, a proportion outside [0, 1], a disease position off
// the map, ...).
bool CheckOptions(SimOptions& options, std::string& error);

// The --help text.
const char* UsageText();

}  // namespace veltro::sim

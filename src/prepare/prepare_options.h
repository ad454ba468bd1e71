// Command line of `veltro prepare`: long options "--name value" (or
// "--name=value") and the flags --flip-p, --unphased, --all-markers, --force
// and --binary-genotypes; --map may be given more than once.
#pragma once

#include <string>
#include <vector>

#include "base/command_words.h"
#include "prepare/genome_region.h"
#include "prepare/marker_selection.h"

namespace veltro::prepare {

struct PrepareOptions {
  std::string bfile;            // PLINK fileset prefix; or
  std::string vcf;              // VCF/BCF file
  std::string qFile;           // .Q: ancestry proportions per sample
  std::string pFile;           // .P: allele-2 frequencies per marker
  std::vector<std::string> mapFiles;  // genetic maps (files, or folders of them), when the input has no cM
  std::string phenoFile;       // phenotypes in the PLINK layout
  std::string phenoName;       // its column; empty: the third
  std::string trait;            // --trait quantitative|binary for the regression; empty: detected
  std::string covarFile;       // covariates of the regression in plink2's layout
  std::string covarNames;      // their columns, comma-separated; empty: all
  std::string out;              // run folder to write
  double generations = 0.0;     // since admixture: the rate r per Morgan; required, one RateCarried accepts
  bool estimateGenerations = false;  // --generations auto: r of largest likelihood
  int ancestries = 2;           // K: the populations of the clustering run, 2 to 8
  int firstPopulation = 1;     // the .Q/.P column of the first ancestral population (1 to K)
  std::vector<int> populationOrder;  // --population-order: per population of the run its column, from 1; empty: none
  bool flipP = false;          // the .P gives the frequency of allele 1 instead
  bool allMarkers = false;     // keep every marker: no selection
  SelectionRule selection;      // --min-difference, --min-gap
  int mcreps = 100;             // MCREPS of the analysis
  int extremes = 100;           // EXTREMES of the analysis
  std::string keepFile;        // samples to keep: IID or FID IID per line; empty: all
  std::string removeFile;      // samples to leave out, the same layout
  GenomeRegion region;          // --chr and --region: the markers kept
  double maxMissing = 1.0;     // markers with a larger share of missing genotypes are dropped
  bool unphased = false;        // read every VCF call as unphased
  int threads = 0;              // for --generations auto; 0: every core
  bool force = false;           // replace an existing folder
  bool binaryGenotypes = false;  // also write the binary genotype file beside the data file
};

// The .Q/.P column (from 0) of each ancestral population of the run, in the
// run's order: --population-order as given; else the --first-population
// column first and the others in column order.
std::vector<int> PopulationColumns(const PrepareOptions& options);

// Reads the words after "prepare". Throws UsageError for an unknown option
// (naming the closest), a missing or malformed value (a --generations the
// analysis would refuse or round to 0 among them), or a missing required
// option; the message for a missing --generations suggests typical values
// and "auto". A --population-order that is not an order of the K columns, a
// --first-population beyond K, both given, and --generations auto with more
// than two populations are refused.
PrepareOptions ParsePrepareOptions(const CommandWords& words);

// The --help text.
const char* PrepareUsage();

}  // namespace veltro::prepare

// Command line of `veltro prepare`: long options "--name value" (or
// "--name=value") and the flags --flip-p, --force and --help; --map may be
// given more than once.
#pragma once

#include <string>
#include <vector>

namespace veltro::prepare {

struct PrepareOptions {
  std::string bfile;            // PLINK fileset prefix; or
  std::string vcf;              // VCF/BCF file
  std::string q_file;           // .Q: ancestry proportions per sample
  std::string p_file;           // .P: allele-2 frequencies per marker
  std::vector<std::string> map_files;  // genetic maps (files, or folders of them), when the input has no cM
  std::string pheno_file;       // phenotypes in the PLINK layout
  std::string pheno_name;       // its column; empty: the third
  std::string out;              // run folder to write
  double generations = 0.0;     // since admixture: the rate r per Morgan; required, one RateCarried accepts
  bool estimate_generations = false;  // --generations auto: r of largest likelihood
  int first_population = 1;     // the .Q/.P column of the first ancestral population (1 or 2)
  bool flip_p = false;          // the .P gives the frequency of allele 1 instead
  int mcreps = 100;             // MCREPS of the analysis
  int extremes = 100;           // EXTREMES of the analysis
  bool force = false;           // replace an existing folder
  bool help = false;
};

// Reads argv[first..argc-1]. Throws PrepareError for an unknown option, a
// missing or malformed value (a --generations the analysis would refuse or
// round to 0 among them), or a missing required option; the message for a
// missing --generations suggests typical values and "auto".
PrepareOptions ParsePrepareOptions(int argc, const char* const* argv, int first);

// The --help text.
const char* PrepareUsage();

}  // namespace veltro::prepare

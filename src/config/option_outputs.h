// The files written beside the series files when a long option asks for them.
#pragma once

#include <string>
#include <vector>

#include "base/settings.h"
#include "config/run_options.h"

namespace veltro {

struct OptionOutputNames {
  std::string permutationZ;        // OUTFILE + "_perm_z": case-control statistic standardised by permutation
  std::string permutationP;        // OUTFILE + "_perm_p": per-locus permutation p-value
  std::string permutationGenomeP;  // OUTFILE + "_perm_gw": genome-wide permutation p-value
  std::string rateProfile;         // OUTFILE + "_rate.tsv": likelihood of the data over the rate
  std::string spreadTest;          // OUTFILE + "_test2_spread": case-control statistic from the observed spread
  std::string localAncestry;       // OUTFILE + "_local_ancestry.vcf.gz": every member's posteriors
  std::string localAncestryIndex;  // its tabix index, the same name + ".tbi"
  std::string regression;          // OUTFILE + "_regression.tsv": the locus regression's estimates
  std::string regressionExtremes;  // OUTFILE + "_reg_extrs": its largest |score| in each null data set
  std::string regressionPermutationMaxima;  // OUTFILE + "_reg_perm": its largest |score| per residual permutation
};

OptionOutputNames BuildOptionOutputNames(const Settings& settings);

// The files these options (and, with both groups, the spread-based
// statistic) add to a run, in the order it writes them.
std::vector<std::string> FilesTheOptionsWrite(const RunOptions& options, const Settings& settings,
                                              const OptionOutputNames& names);

// A permutation test needs both groups: --permutations with WHICHTEST other
// than 2 prints the reason and calls Kill; so does --local-ancestry without
// --regression, the only part of the run that reads it.
void CheckRunOptions(const RunOptions& options, const Settings& settings);

}  // namespace veltro

#include "config/option_outputs.h"

#include <cstdio>

#include "base/kill.h"

namespace veltro {

OptionOutputNames BuildOptionOutputNames(const Settings& s) {
  const std::string localAncestry = s.OUTFILE + "_local_ancestry.vcf.gz";
  return OptionOutputNames{s.OUTFILE + "_perm_z", s.OUTFILE + "_perm_p", s.OUTFILE + "_perm_gw",
                           s.OUTFILE + "_rate.tsv", s.OUTFILE + "_test2_spread", localAncestry,
                           localAncestry + ".tbi"};
}

std::vector<std::string> FilesTheOptionsWrite(const RunOptions& options, const Settings& settings,
                                              const OptionOutputNames& names) {
  std::vector<std::string> files;
  if (options.estimateRate) files.push_back(names.rateProfile);
  if (settings.WHICHTEST == 2) files.push_back(names.spreadTest);
  if (options.permutations > 0) {
    files.insert(files.end(), {names.permutationZ, names.permutationP, names.permutationGenomeP});
  }
  if (options.writeLocalAncestry) files.insert(files.end(), {names.localAncestry, names.localAncestryIndex});
  return files;
}

void CheckRunOptions(const RunOptions& options, const Settings& settings) {
  if (options.permutations > 0 && settings.WHICHTEST != 2) {
    std::printf(
        "Option --permutations needs cases and controls (WHICHTEST 2), but WHICHTEST is %d: the permutation "
        "test compares the two groups.\n",
        settings.WHICHTEST);
    Kill();
  }
}

}  // namespace veltro

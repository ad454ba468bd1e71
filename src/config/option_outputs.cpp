/*
 * Derives the names of the optional result files from OUTFILE, selects those that a given set of
 * options and settings produces, and refuses combinations the run cannot serve. The selection
 * takes the names as built, so both steps agree on the spelling.
 */
#include "config/option_outputs.h"

#include <cstdio>

#include "base/kill.h"

namespace veltro {

// The initialisers follow the field order of OptionOutputNames. Since every field is a string, a
// swapped pair would still compile and send results to the wrong name.
OptionOutputNames BuildOptionOutputNames(const Settings& s) {
  const std::string localAncestry = s.OUTFILE + "_local_ancestry.vcf.gz";
  return OptionOutputNames{s.OUTFILE + "_perm_z", s.OUTFILE + "_perm_p", s.OUTFILE + "_perm_gw",
                           s.OUTFILE + "_rate.tsv", s.OUTFILE + "_test2_spread", localAncestry,
                           localAncestry + ".tbi", s.OUTFILE + "_regression.tsv", s.OUTFILE + "_reg_extrs",
                           s.OUTFILE + "_reg_perm"};
}

std::vector<std::string> FilesTheOptionsWrite(const RunOptions& options, const Settings& settings,
                                              const OptionOutputNames& names) {
  const bool regression = !options.regressionFile.empty();
  std::vector<std::string> files;
  if (options.estimateRate) files.push_back(names.rateProfile);
  if (settings.WHICHTEST == 2) files.push_back(names.spreadTest);
  if (options.writeLocalAncestry) files.insert(files.end(), {names.localAncestry, names.localAncestryIndex});
  if (regression) files.push_back(names.regression);
  // The extremes need a regression, a positive EXTREMES and no local ancestry file. With WHICHTEST
  // 1, EXTREMES 100 and only a regression file given, the list is "_regression.tsv" and
  // "_reg_extrs".
  if (regression && settings.EXTREMES > 0 && options.localAncestry.empty()) {
    files.push_back(names.regressionExtremes);
  }
  if (options.permutations > 0) {
    files.insert(files.end(), {names.permutationZ, names.permutationP, names.permutationGenomeP});
  }
  if (regression && options.regressionPermutations > 0) files.push_back(names.regressionPermutationMaxima);
  return files;
}

// The first failing test ends the run, so at most one reason is printed. Zero permutations pass
// with any WHICHTEST.
void CheckRunOptions(const RunOptions& options, const Settings& settings) {
  if (options.permutations > 0 && settings.WHICHTEST != 2) {
    std::printf(
        "Option --permutations needs cases and controls (WHICHTEST 2), but WHICHTEST is %d: the permutation "
        "test compares the two groups.\n",
        settings.WHICHTEST);
    Kill();
  }
  if (!options.localAncestry.empty() && options.regressionFile.empty()) {
    std::printf("Option --local-ancestry gives the dosages of the regression: it needs --regression FILE.\n");
    Kill();
  }
}

}  // namespace veltro

// The checks on the final settings: what must be set, and which combinations
// are refused.
#include <cstdio>

#include "config/params.h"
#include "base/kill.h"

namespace veltro {
namespace {

[[noreturn]] void Refuse(const char* message) {
  std::printf("%s", message);
  Kill();
}

void Warn(const char* message) { std::printf("%s", message); }

}  // namespace

void CheckIfMissing(const Settings& s) {
  bool missing = false;
  auto require = [&missing](bool ok, const char* message) {
    if (ok) return;
    std::printf("%s", message);
    missing = true;
  };
  // The messages name the default main file wherever the values came from.
  require(!s.DATAFILE.empty(), "Need to specify the name of the data file\n");
  require(s.NUMINDS >= 1, "Need to set NUMINDS>0 in the file mainparams\n");
  require(s.NUMLOCI >= 1, "Need to set NUMLOCI>0 in the file mainparams\n");
  require(s.LABEL != -1, "Need to set LABEL=0 or 1 in the file mainparams\n");
  require(s.POPDATA != -1, "Need to set POPDATA=0 or 1 in the file mainparams\n");
  require(s.POPFLAG != -1, "Need to set POPFLAG=0 or 1 in the file mainparams\n");
  require(s.PHENOTYPE != -1, "Need to set PHENOTYPE=0 or 1 in the file mainparams\n");
  require(s.EXTRACOLS >= 0, "Need to set EXTRACOLS>=0 in the file mainparams\n");
  if (missing) Kill();
}

void CheckParamCombinations(Settings& s, PopulationRange range) {
  if (s.LINES > 2 && s.USEPOPINFO == 1) Refuse(" USEPOPINFO does not work for ploidy >2\n");
  if (s.PHASEINFO != 0 && s.LINES != 2) Refuse("phase info is only applicable to diploid data!! \n");
  if (s.LINES == 2 && s.PHASEINFO == 1 && s.PHASED == 0 && s.MARKOVPHASE == -1 && s.LINKAGE != 0) {
    Refuse("You need to specify a phase model using the parameter MARKOVPHASE!! \n");
  }
  // The unphased model exists only for diploids, with or without linkage.
  if (s.PHASED == 0 && s.LINES != 2) Refuse("unphased data only permitted for diploids!! \n");
  if (s.LINKAGE != 0 && s.NOADMIX != 0) {
    Refuse("please choose the LINKAGE option or the NOADMIX option, but not both \n");
  }
  if (s.INFERLAMBDA != 0 && s.FREQSCORR != 0) {
    Warn("Warning!, choosing both INFERLAMBDA and FREQSCORR parameters may leave the computer with "
         "insufficient information to estimate either parameter accurately \n");
  }
  if (s.NONPOLYMORPHICMARKERS > 0 && s.MARKERNAMES == 0) {
    // No line end: Kill's exit message begins with one.
    Refuse("You are only allowed to have NONPOLYMORPHICMARKERS >0 if you also have MARKERNAMES");
  }
  if (s.LINKAGE == 0 && s.SITEBYSITE != 0) {
    Warn("SITEBYSITE is not currently implemented for no-linkage model\n");
    s.SITEBYSITE = 0;
  }
  if ((s.NOADMIX != 0 || s.LINKAGE != 0) && s.ADMBURNIN >= s.BURNIN) {
    Refuse("The ADMBURNIN should finish before the BURNIN!! \n");
  }
  // Array sizes follow from these two; the estimates carry two populations.
  if (s.LINES < 1) {
    std::printf("PLOIDY must be at least 1 (allele copies per individual and locus), not %d\n", s.LINES);
    Kill();
  }
  if (range == PopulationRange::kMultiway && (s.MAXPOPS < 2 || s.MAXPOPS > kMostMultiwayPopulations)) {
    std::printf("veltro multiway handles 2 to %d ancestral populations: MAXPOPS must lie in that range, not %d\n",
                kMostMultiwayPopulations, s.MAXPOPS);
    Kill();
  }
  if (range == PopulationRange::kTwo && s.MAXPOPS != 2) {
    std::printf("Veltro handles exactly two ancestral populations: MAXPOPS must be 2, not %d\n", s.MAXPOPS);
    if (s.MAXPOPS >= 3 && s.MAXPOPS <= kMostMultiwayPopulations) {
      std::printf("For %d ancestral populations (a folder of veltro prepare --ancestries %d) run veltro multiway.\n",
                  s.MAXPOPS, s.MAXPOPS);
    }
    Kill();
  }
  // A negative count of replicates leaves the null variances at zero, so
  // every statistic would be infinite.
  if (s.MCREPS < 0) {
    std::printf("MCREPS (bootstrap replicates per individual) must be 0 or more, not %d\n", s.MCREPS);
    Kill();
  }
}

}  // namespace veltro

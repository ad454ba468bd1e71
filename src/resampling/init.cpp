/*
 * Sets up the allele coding, population priors and phase information, and moves the generator past
 * the draws of the initial ancestry states. Those states are not stored; what matters is how many
 * draws are skipped, because this fixes where later draws begin. Initialization runs the steps in
 * order, changing the settings and data in place.
 */
#include "resampling/init.h"

#include <algorithm>
#include <cstdio>

#include "base/kill.h"
#include "input/datain.h"

namespace veltro {

namespace {

bool ValidPopulation(const Settings& s, int pop) { return pop >= 1 && pop <= s.MAXPOPS; }

void WarnRandomStarts(const Settings& s, int count) {
  std::printf("WARNING: unable to initialize %d individuals to the predefined\n", count);
  std::printf("populations because their population names were not in the range\n");
  std::printf("{1..%d}.  These individuals were initialized at random.\n", s.MAXPOPS);
}

}  // namespace

void InitializeZ(RandomSource& random, const GenotypeTable& Genotypes) {
  SkipBaseDraws(random, Genotypes.CountPresent(0, Genotypes.size()));
}

void InitFromGeogPop(const Settings& s, RandomSource& random, const GenotypeTable& Genotypes,
                     const std::vector<IndividualInfo>& Individuals, bool messages) {
  if (s.POPDATA == 0) {
    InitializeZ(random, Genotypes);
    if (messages) std::printf("Starting from a random configuration because POP=0\n");
    return;
  }
  int randomStarts = 0;
  for (int n = 0; n < s.NUMINDS; ++n) {
    // A valid population number fixes the start, so nothing is drawn. The test uses pop alone and
    // ignores popflag.
    if (ValidPopulation(s, Individuals[static_cast<std::size_t>(n)].pop)) continue;
    const std::int64_t drawn = PresentCopies(s, Genotypes, n);
    SkipBaseDraws(random, drawn);
    // An individual whose copies are all missing takes no draws and is left out of the warning's
    // count.
    if (drawn > 0) ++randomStarts;
  }
  if (messages) {
    std::printf("USING GIVEN POPULATION INFO TO SET INITIAL CONDITION\n");
    if (randomStarts > 0) WarnRandomStarts(s, randomStarts);
  }
}

void CheckPopPriors(const Settings& s, std::vector<IndividualInfo>& Individuals) {
  if (s.MIGRPRIOR < 0.0 || s.MIGRPRIOR > 1.0) {
    std::printf("MIGRPRIOR (which is currently set to %1.3f) must be in the range [0.0, 1.0]\n",
                s.MIGRPRIOR);
    Kill();
  }
  if (s.POPDATA == 0) {
    std::printf("Can't apply USEPOPINFO because no POPDATA in input data file\n");
    Kill();
  }
  for (int n = 0; n < s.NUMINDS; ++n) {
    IndividualInfo& individual = Individuals[static_cast<std::size_t>(n)];
    // Must come before the check below, which may clear the flag again. With MAXPOPS 3, a pop of 4
    // and no flag column, popflag becomes 1, the warning is printed and popflag ends at 0.
    if (s.POPFLAG == 0) individual.popflag = 1;
    if (individual.popflag != 0 && !ValidPopulation(s, individual.pop)) {
      std::printf("Warning: population prior for individual %d is %d, which is not\n", n + 1,
                  individual.pop);
      std::printf("  in the range 1..%d.  Population prior for this individual will\n", s.MAXPOPS);
      std::printf("  be ignored\n");
      individual.popflag = 0;
    }
  }
}

void Initialization(Settings& settings, RandomSource& random, const GenotypeTable& Genotypes,
                    const AlleleNumbering& numbering, InputData& data, AlleleCoding& coding) {
  // Comes first because the steps below receive these settings, with MISSING already replaced.
  settings.MISSING = CountAlleles(settings, numbering, coding);
  if (settings.STARTATPOPINFO != 0) {
    InitFromGeogPop(settings, random, Genotypes, data.Individuals, true);
  } else {
    InitializeZ(random, Genotypes);
  }
  if (settings.USEPOPINFO != 0) {
    CheckPopPriors(settings, data.Individuals);
    // Takes its draws in addition to those above. If one individual with 10 present copies has an
    // invalid pop, STARTATPOPINFO skips 10 draws and this call 10 more. Dropping it as redundant
    // would shift the later draws of the run.
    InitFromGeogPop(settings, random, Genotypes, data.Individuals, false);
  }
  // The unphased linkage model uses no phase information from the file.
  if (settings.LINKAGE != 0 && settings.PHASED == 0) {
    std::fill(data.PhaseInfo.begin(), data.PhaseInfo.end(), 0.5);
  }
}

}  // namespace veltro

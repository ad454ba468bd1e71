// Ancestry HMM of one individual and the genome scan of a phenotype group.
#pragma once

#include <vector>

#include "config/params.h"
#include "driver/arrays.h"

namespace veltro {

// Work arrays of the individual being analysed, shared by every call.
struct HmmWork {
  std::vector<double> ForwardProbs;
  std::vector<double> BackwardProbs;
  std::vector<double> StatePosteriors;
  std::vector<double> ScaleFactors;
};

// Analyses individual n on the genotypes now in Genotypes and writes its
// block of LocusPosteriors. A zero likelihood ends the run through Kill.
void MyHMM(const Settings& settings, int n, const InputData& data, const Estimates& estimates,
           const std::vector<int>& Genotypes, HmmWork& work, std::vector<double>& LocusPosteriors);

// Posterior probability that a copy of individual n descends from population
// 0 at locus l, read from LocusPosteriors: copy `line` for phased data; for
// unphased data the probability of copy 1 (line is ignored).
double AncestryFromFirstPopulation(const Settings& settings, const std::vector<double>& LocusPosteriors,
                                   int n, int line, int l);

// Runs MyHMM for every individual whose phenotype is v, then writes the
// group's average ancestry from population 0 per locus into groupAncestry.
void GetGenomeValues(const Settings& settings, int v, std::vector<double>& groupAncestry,
                     const InputData& data, const Estimates& estimates, const std::vector<int>& Genotypes,
                     HmmWork& work, std::vector<double>& LocusPosteriors);

}  // namespace veltro

// Genotype simulation under the null model. Each allele copy's ancestry is a
// two-state Markov chain along the map: a fresh state (1 with probability q,
// the individual's proportion from the second population) at the first locus
// and after every unlinked gap; between linked loci the previous state is kept
// with probability c = exp(-R * d), else drawn afresh. The allele is then
// drawn from the frequencies of that state's population with one uniform u:
// allele 0 when u >= 1 - f0, otherwise, at a locus with K > 2 alleles, u is
// split over alleles 1 .. K-1 in proportion to their frequencies, so that a
// multi-allelic locus is simulated from the same frequencies the HMM scores.
#include "resampling/simulate.h"

#include <cstdint>
#include <string>

#include "base/kill.h"

namespace veltro {

namespace {

[[noreturn]] void CannotSimulate(int n, int pop) {
  FailLater("Cannot simulate individual " + std::to_string(n + 1) + ": its population is " + std::to_string(pop) +
            ", but the simulation needs population 1, 2 or 3 for every individual analysed (a data file "
            "without a population column gives every individual population 0).\n");
}

// Probability that copy `line` of individual n is in state 1 at locus l.
// Reads the state just drawn at l - 1 for an admixed individual.
double StateOneProbability(const Settings& s, int n, int line, int l, const Estimates& estimates,
                           const InputData& data, const std::vector<int>& AlleleAncestry) {
  const int pop = data.Individuals[static_cast<std::size_t>(n)].pop;
  switch (pop) {
    case 1:
      return 0.0;
    case 2:
      return 1.0;
    case 3: {
      const double q = estimates.Q[static_cast<std::size_t>(static_cast<std::int64_t>(n) * s.MAXPOPS + 1)];
      if (l == 0) return q;
      const double c = estimates.Retention[static_cast<std::size_t>(l)];
      if (AlleleAncestry[GenotypeIndex(s, n, line, l - 1)] == 0) return (1 - c) * q;
      return c + (1 - c) * q;
    }
    default:
      CannotSimulate(n, pop);
  }
}

}  // namespace

std::int64_t SimulationDraws(const Settings& settings, int n, const std::vector<int>& SavedGenotypes) {
  std::int64_t draws = 0;
  for (int line = 0; line < settings.LINES; ++line) {
    for (int l = 0; l < settings.NUMLOCI; ++l)
      draws += SavedGenotypes[GenotypeIndex(settings, n, line, l)] == settings.MISSING ? 1 : 2;
  }
  return draws;
}

void CheckSimulationPopulation(const InputData& data, int n) {
  const int pop = data.Individuals[static_cast<std::size_t>(n)].pop;
  if (pop < 1 || pop > 3) CannotSimulate(n, pop);
}

int AlleleFromDraw(double u, const double* frequencies, int alleles) {
  const double f0 = frequencies[0];
  if (!(u < 1 - f0)) return 0;
  if (alleles <= 2) return 1;
  double total = 0.0;
  for (int a = 1; a < alleles; ++a) total += frequencies[a];
  double partial = 0.0;
  for (int j = 1; j <= alleles - 2; ++j) {
    partial += frequencies[j];
    if (u < (1 - f0) * partial / total) return j;
  }
  return alleles - 1;
}

void SimulateData(const Settings& settings, RandomSource& random, int n, const Estimates& estimates,
                  const InputData& data, const std::vector<int>& NumAlleles,
                  const std::vector<int>& SavedGenotypes, std::vector<int>& Genotypes,
                  std::vector<int>& AlleleAncestry) {
  for (int line = 0; line < settings.LINES; ++line) {
    for (int l = 0; l < settings.NUMLOCI; ++l) {
      const double a = StateOneProbability(settings, n, line, l, estimates, data, AlleleAncestry);
      const std::size_t at = GenotypeIndex(settings, n, line, l);
      const int state = Binomial(random, 1, a);
      AlleleAncestry[at] = state;
      if (SavedGenotypes[at] == settings.MISSING) {
        Genotypes[at] = settings.MISSING;
        continue;
      }
      const double* frequencies = &estimates.P[FrequencyIndex(settings, l, state, 0)];
      Genotypes[at] = AlleleFromDraw(rnd(random), frequencies, NumAlleles[static_cast<std::size_t>(l)]);
    }
  }
}

}  // namespace veltro

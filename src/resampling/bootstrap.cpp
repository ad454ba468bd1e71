#include "resampling/bootstrap.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "resampling/simulate.h"

namespace veltro {

void ReplicateMoments(const double* values, int replicates, double& mean, double& variance) {
  const double count = replicates;
  double sum = 0.0;
  for (int r = 0; r < replicates; ++r) sum += values[r];
  mean = sum / count;
  // S1 is zero up to rounding; subtracting S1^2 / B removes that rounding.
  double s1 = 0.0;
  double s2 = 0.0;
  for (int r = 0; r < replicates; ++r) {
    const double deviation = values[r] - mean;
    s1 += deviation;
    s2 += std::pow(deviation, 2.0);
  }
  variance = (s2 - std::pow(s1, 2.0) / count) / (count - 1.0);
}

namespace {

// All MCREPS replicates of member n, then its moments.
void BootstrapMember(const Settings& s, RandomSource& random, int n, const InputData& data,
                     const std::vector<int>& NumAlleles, const Estimates& estimates, const std::vector<int>& SavedGenotypes,
                     std::vector<int>& Genotypes, std::vector<int>& AlleleAncestry, HmmWork& hmmWork,
                     std::vector<double>& LocusPosteriors, BootstrapWork& work) {
  const int copies = ValuesPerLocus(s);
  const std::int64_t replicates = std::max(s.MCREPS, 0);
  for (std::int64_t r = 0; r < replicates; ++r) {
    SimulateData(s, random, n, estimates, data, NumAlleles, SavedGenotypes, Genotypes, AlleleAncestry);
    MyHMM(s, n, data, estimates, Genotypes, hmmWork, LocusPosteriors);
    for (int l = 0; l < s.NUMLOCI; ++l) {
      for (int h = 0; h < copies; ++h) {
        work.ReplicateValues[static_cast<size_t>((std::int64_t{l} * copies + h) * replicates + r)] =
            AncestryFromFirstPopulation(s, LocusPosteriors, n, h, l);
      }
    }
  }
  for (int l = 0; l < s.NUMLOCI; ++l) {
    for (int h = 0; h < copies; ++h) {
      const size_t member = static_cast<size_t>((std::int64_t{n} * copies + h) * s.NUMLOCI + l);
      const double* values = work.ReplicateValues.data() + (std::int64_t{l} * copies + h) * replicates;
      ReplicateMoments(values, s.MCREPS, work.IndividualNullMean[member], work.IndividualNullVariance[member]);
    }
  }
}

}  // namespace

int ValuesPerLocus(const Settings& settings) { return settings.PHASED != 0 ? settings.LINES : 1; }

void GetGenomeMoments(const Settings& s, RandomSource& random, int v, std::vector<double>& nullVariance,
                      const InputData& data, const std::vector<int>& NumAlleles, const Estimates& estimates,
                      const std::vector<int>& SavedGenotypes, std::vector<int>& Genotypes, std::vector<int>& AlleleAncestry, HmmWork& hmmWork,
                      std::vector<double>& LocusPosteriors, BootstrapWork& work, Progress* meter) {
  int groupSize = 0;
  for (const IndividualInfo& individual : data.Individuals) {
    if (individual.phenotype == v) ++groupSize;
  }

  int progress = 0;
  for (int n = 0; n < s.NUMINDS; ++n) {
    if (data.Individuals[static_cast<size_t>(n)].phenotype != v) continue;
    if (++progress == 10) {
      std::printf("%d ", n);
      std::fflush(stdout);
      progress = 0;
    }
    BootstrapMember(s, random, n, data, NumAlleles, estimates, SavedGenotypes, Genotypes, AlleleAncestry, hmmWork,
                    LocusPosteriors, work);
    if (meter != nullptr) meter->Step();
  }

  const int copies = ValuesPerLocus(s);
  const double divisor = std::pow(static_cast<double>(groupSize) * copies, 2.0);
  for (int l = 0; l < s.NUMLOCI; ++l) {
    double sum = 0.0;
    for (int n = 0; n < s.NUMINDS; ++n) {
      if (data.Individuals[static_cast<size_t>(n)].phenotype != v) continue;
      for (int h = 0; h < copies; ++h) {
        sum += work.IndividualNullVariance[static_cast<size_t>((std::int64_t{n} * copies + h) * s.NUMLOCI + l)];
      }
    }
    nullVariance[static_cast<size_t>(l)] = sum / divisor;
  }
}

}  // namespace veltro

// Genome scan: the average posterior ancestry from population 0 of one
// phenotype group, locus by locus.
#include <cstddef>
#include <cstdint>

#include "model/hmm.h"
#include "model/kernel.h"

namespace veltro {

namespace {

bool IsMember(const InputData& data, int n, int v) {
  return data.Individuals[static_cast<std::size_t>(n)].phenotype == v;
}

// The group's single-precision sum at locus l. Unphased members add their M
// entries one by one, each addition rounded to float.
float GroupSum(const Settings& s, int v, int l, const InputData& data,
               const std::vector<double>& LocusPosteriors) {
  float sum = 0.0f;
  for (int n = 0; n < s.NUMINDS; ++n) {
    if (!IsMember(data, n, v)) continue;
    if (s.PHASED != 0) {
      for (int line = 0; line < s.LINES; ++line)
        sum = AddSingle(sum, AncestryFromFirstPopulation(s, LocusPosteriors, n, line, l));
    } else {
      for (int i = 0; i < s.MAXPOPS; ++i) sum = AddSingle(sum, LocusPosteriors[PairPosterior(s, n, i, 0, l)]);
    }
  }
  return sum;
}

}  // namespace

void GetGenomeValues(const Settings& settings, int v, std::vector<double>& groupAncestry,
                     const InputData& data, const Estimates& estimates, const std::vector<int>& Genotypes,
                     HmmWork& work, std::vector<double>& LocusPosteriors) {
  std::int64_t count = 0;
  for (int n = 0; n < settings.NUMINDS; ++n) {
    if (!IsMember(data, n, v)) continue;
    MyHMM(settings, n, data, estimates, Genotypes, work, LocusPosteriors);
    ++count;
  }
  const std::int64_t copies = settings.PHASED != 0 ? count * settings.LINES : count;
  const float divisor = static_cast<float>(copies);
  for (int l = 0; l < settings.NUMLOCI; ++l) {
    const float mean = GroupSum(settings, v, l, data, LocusPosteriors) / divisor;
    groupAncestry[static_cast<std::size_t>(l)] = static_cast<double>(mean);
  }
}

}  // namespace veltro

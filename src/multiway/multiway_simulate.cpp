// The K-population null simulation of one member: per copy, an ancestry
// chain along the map and an allele from the frequencies of each locus's
// population.
#include "multiway/multiway_simulate.h"

#include <cstddef>
#include <cstdint>

#include "resampling/simulate.h"

namespace veltro {

namespace {

// The population of a copy at locus l drawn from u, given its population at
// l - 1 (not read at locus 0). Population 0 is left for last: its
// probability is what the others leave.
inline int PopulationFromDraw(const MultiwayModel& m, const double* q, int l, int previous, double u) {
  const double c = l == 0 ? 0.0 : m.retention[l];
  double below = 0.0;
  for (int k = 1; k < m.populations; ++k) {
    if (l == 0) {
      below += q[k];
    } else {
      const double moved = (1 - c) * q[k];
      below += k == previous ? moved + c : moved;
    }
    if (u < below) return k;
  }
  return 0;
}

void SimulateCopy(const MultiwayModel& m, RandomSource& random, const double* q, const int* numAlleles,
                  int* genotypes) {
  int population = 0;
  for (int l = 0; l < m.loci; ++l) {
    population = PopulationFromDraw(m, q, l, population, rnd(random));
    if (genotypes[l] == m.missing) continue;
    const double* frequencies = m.P + (std::int64_t{l} * m.populations + population) * m.slots;
    genotypes[l] = AlleleFromDraw(rnd(random), frequencies, numAlleles[l]);
  }
}

}  // namespace

void SimulateMultiway(const MultiwayModel& model, RandomSource& random, int n, const int* numAlleles,
                      int* copies) {
  const double* q = model.Q + static_cast<std::size_t>(std::int64_t{n} * model.populations);
  for (int line = 0; line < model.lines; ++line) {
    SimulateCopy(model, random, q, numAlleles, copies + static_cast<std::ptrdiff_t>(std::int64_t{line} * model.loci));
  }
}

}  // namespace veltro

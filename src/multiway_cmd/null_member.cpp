/*
 * Draws a member's genotypes copy by copy: SimulateNullMember walks the loci with the current
 * population as its only state, DrawPopulation picks the next one, and PopulationProbability
 * supplies the weights it sums.
 */
#include "multiway_cmd/null_member.h"

#include <cstddef>

#include "resampling/simulate.h"

namespace veltro::multiway {
namespace {

// The probability of population k at a locus, given the previous one.
inline double PopulationProbability(const double* q, double c, bool fresh, int previous, int k) {
  if (fresh) return q[k];
  // A redraw may land on the previous population again, so staying has probability c + (1 - c)
  // q[k], and the K values still sum to 1.
  const double redrawn = (1 - c) * q[k];
  return previous == k ? c + redrawn : redrawn;
}

int DrawPopulation(const MultiwayModel& m, const double* q, double c, bool fresh, int previous, double u) {
  double sum = 0.0;
  // With q = (0.5, 0.3, 0.2), c = 0.9 and previous 2, the running sums are 0.03 and 0.95: u = 0.5
  // gives 2, u = 0.97 falls through to 0.
  for (int k = 1; k < m.populations; ++k) {
    sum += PopulationProbability(q, c, fresh, previous, k);
    if (u < sum) return k;
  }
  return 0;
}

}  // namespace

void SimulateNullMember(const MultiwayModel& m, const InputData& data, const std::vector<int>& NumAlleles,
                        RandomSource& random, int n, int* copies) {
  const int pop = data.Individuals[static_cast<std::size_t>(n)].pop;
  const bool fixed = m.populations == 2 && (pop == 1 || pop == 2);
  if (m.populations == 2) CheckSimulationPopulation(data, n);
  const double* q = m.Q + static_cast<std::ptrdiff_t>(std::int64_t{n} * m.populations);
  for (int line = 0; line < m.lines; ++line) {
    int* genotypes = copies + static_cast<std::ptrdiff_t>(std::int64_t{line} * m.loci);
    int state = 0;
    for (int l = 0; l < m.loci; ++l) {
      // Taken even when the population is fixed, so that the number of draws does not depend on
      // it.
      const double u = rnd(random);
      const double c = l == 0 ? 0.0 : m.retention[l];
      state = fixed ? pop - 1 : DrawPopulation(m, q, c, l == 0, state, u);
      // The state has already moved on here, so the chain runs through missing loci.
      if (genotypes[l] == m.missing) continue;
      const double* frequencies = m.P + (std::int64_t{l} * m.populations + state) * m.slots;
      genotypes[l] = AlleleFromDraw(rnd(random), frequencies, NumAlleles[static_cast<std::size_t>(l)]);
    }
  }
}

}  // namespace veltro::multiway

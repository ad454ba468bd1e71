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

#include <cstddef>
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

// What the simulation of one individual reads, taken out of the settings and
// arrays once, so that the loop over copies and loci keeps it in registers.
struct SimulationInputs {
  int pop;                  // 1, 2 or 3
  double q;                 // proportion from the second population
  const double* retention;  // estimates.Retention
  const double* P;          // estimates.P
  std::int64_t slots;       // AlleleSlots
  const int* numAlleles;    // per locus
  int missing;
  int loci;
};

// Probability that a copy is in state 1 at locus l, given its state at l - 1
// (read only for an admixed individual past the first locus).
inline double StateOneProbability(const SimulationInputs& in, int l, int previous) {
  if (in.pop == 1) return 0.0;
  if (in.pop == 2) return 1.0;
  if (l == 0) return in.q;
  const double c = in.retention[l];
  const double redrawn = (1 - c) * in.q;
  return previous == 0 ? redrawn : c + redrawn;
}

// The run's generator, every draw in sequence: a copy or a locus starts
// nothing.
struct SequentialDraws {
  RandomSource& random;
  void StartCopy(int) {}
  int StartChunk(int, int loci) { return loci; }
  void StartLocus(int) {}
  int BaseDraw() { return random.BaseDraw(); }
};

// One copy over the loci of span: its states and alleles locus by locus, the
// allele skipped where the copy is missing (and left missing). The span
// starts at the first locus or at an unlinked one, where the state is drawn
// afresh whatever came before. Draws is SequentialDraws or CounterDraws,
// which serves the loci in chunks.
template <class Draws>
void SimulateCopy(const SimulationInputs& in, Draws& draws, int* genotypes, LocusSpan span) {
  int state = 0;
  const int last = span.first + span.loci;
  for (int l = span.first, end = span.first; l < last; ++l) {
    if (l == end) end = draws.StartChunk(l, last);
    draws.StartLocus(l);
    state = rnd(draws) < StateOneProbability(in, l, state) ? 1 : 0;  // Binomial(1, .)
    if (genotypes[l] == in.missing) continue;
    const double* frequencies = in.P + (std::int64_t{l} * 2 + state) * in.slots;
    const double u = rnd(draws);
    // A biallelic locus, AlleleFromDraw's first two steps, without a branch
    // on the draw that the processor could not predict.
    const int alleles = in.numAlleles[l];
    genotypes[l] = alleles <= 2 ? (u < 1 - frequencies[0] ? 1 : 0) : AlleleFromDraw(u, frequencies, alleles);
  }
}

// The loci of spans are simulated, span by span, copy by copy.
template <class Draws>
void SimulateWith(const Settings& settings, Draws& draws, int n, const Estimates& estimates, const InputData& data,
                  const std::vector<int>& NumAlleles, int* copies, const std::vector<LocusSpan>& spans) {
  CheckSimulationPopulation(data, n);
  const SimulationInputs in{data.Individuals[static_cast<std::size_t>(n)].pop,
                            estimates.Q[static_cast<std::size_t>(std::int64_t{n} * settings.MAXPOPS + 1)],
                            estimates.Retention.data(),
                            estimates.P.data(),
                            AlleleSlots(settings),
                            NumAlleles.data(),
                            settings.MISSING,
                            settings.NUMLOCI};
  for (int line = 0; line < settings.LINES; ++line) {
    draws.StartCopy(line);
    int* const genotypes = copies + static_cast<std::ptrdiff_t>(std::int64_t{line} * settings.NUMLOCI);
    for (const LocusSpan& span : spans) SimulateCopy(in, draws, genotypes, span);
  }
}

std::vector<LocusSpan> Genome(const Settings& settings) { return {LocusSpan{0, settings.NUMLOCI}}; }

}  // namespace

std::int64_t SimulationDraws(const Settings& settings, int n, const GenotypeTable& Genotypes) {
  return CountOf({settings.LINES, settings.NUMLOCI}) + PresentCopies(settings, Genotypes, n);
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
                  const InputData& data, const std::vector<int>& NumAlleles, int* copies) {
  SequentialDraws draws{random};
  SimulateWith(settings, draws, n, estimates, data, NumAlleles, copies, Genome(settings));
}

void SimulateData(const Settings& settings, const CounterPlace& place, int n, const Estimates& estimates,
                  const InputData& data, const std::vector<int>& NumAlleles, int* copies) {
  // Each locus's draws are its own: the chains' loci alone are drawn as they
  // are in a run of every locus.
  CounterDraws draws(place, n);
  SimulateWith(settings, draws, n, estimates, data, NumAlleles, copies,
               estimates.Chains.empty() ? Genome(settings) : estimates.Chains);
}

}  // namespace veltro

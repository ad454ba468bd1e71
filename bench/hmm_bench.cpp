// Cost of the per-individual work that dominates a run: one HMM analysis
// under each ancestry model, one null simulation, and the bootstrap of one
// member, on 1000 loci; the simulation and the bootstrap from the run's
// generator and from the counter stream, on one thread.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "base/arrays.h"
#include "model/hmm.h"
#include "model/retention.h"
#include "resampling/bootstrap.h"
#include "resampling/counter_stream.h"
#include "resampling/ran.h"
#include "resampling/simulate.h"

namespace veltro {
namespace {

// Times library calls on one synthetic diploid individual. Each benchmark builds a Fixture before
// its timed loop, so drawing inputs and allocating work arrays stay out of the measurement.
// RunHmm, RunHmmSets and RunBootstrap hold the shared loops, while the small BM_ functions choose
// the model, the number of sets or the source of draws. Passing the output buffer to DoNotOptimize
// keeps the compiler from dropping work whose result is not read.
constexpr int kLoci = 1000;

struct Fixture {
  Settings s;
  InputData data;
  Estimates estimates;
  std::vector<int> NumAlleles = std::vector<int>(kLoci, 2);
  std::vector<int> Genotypes;
  HmmWork work;

  // The settings come first because AlleleSlots, FrequencyIndex and AllocateHmmWork all read them.
  // Distances, frequencies and genotypes share one generator, so reordering the draws changes the
  // data being timed.
  Fixture(int phased, int phaseMixture) {
    s.NUMINDS = 1;
    s.NUMLOCI = kLoci;
    s.LINES = 2;
    s.MAXPOPS = 2;
    s.MAXALLELES = 2;
    s.MISSING = -9;
    s.PHASED = phased;
    RandomSource random;
    data.Individuals.resize(1);
    data.Individuals[0].pop = 3;
    data.Individuals[0].phenotype = 1;
    data.MapDistances.resize(kLoci);
    // Loci 0, 100, ..., 900 get -1.0 in place of a distance, which splits the 1000 loci into ten
    // stretches of 100.
    for (int l = 0; l < kLoci; ++l) data.MapDistances[l] = l % 100 == 0 ? -1.0 : RandomReal(random, 0.0, 0.02);
    data.PhaseInfo.assign(kLoci, 0.5);
    data.PhaseMixture.assign(1, phaseMixture);
    estimates.R.assign(1, 6.0);
    // Uses the same 6.0 as R and reads the distances, so it must follow the loop above, and the
    // two rates must change together.
    estimates.Retention = RetentionTable(6.0, data.MapDistances);
    estimates.Q = {0.3, 0.7};
    estimates.P.assign(static_cast<size_t>(kLoci) * 2 * AlleleSlots(s), 0.0);
    for (int l = 0; l < kLoci; ++l) {
      for (int k = 0; k < 2; ++k) {
        const double f = RandomReal(random, 0.05, 0.95);
        // The two frequencies sum to 1 and neither is near zero: f = 0.3 stores 0.3 for allele 0
        // and 0.7 for allele 1.
        estimates.P[FrequencyIndex(s, l, k, 0)] = f;
        estimates.P[FrequencyIndex(s, l, k, 1)] = 1.0 - f;
      }
    }
    Genotypes.resize(2 * kLoci);
    // Codes 0 and 1 match the allele indices filled in P, and none equals MISSING, so all 2000
    // alleles count as observed.
    for (int& g : Genotypes) g = RandomInteger(random, 0, 1);
    AllocateHmmWork(s, work);
  }
};

void RunHmm(benchmark::State& state, int phased, int phaseMixture) {
  Fixture f(phased, phaseMixture);
  for (auto _ : state) {
    MyHMM(f.s, 0, f.data, f.estimates, f.Genotypes.data(), f.work);
    benchmark::DoNotOptimize(f.work.Posteriors.data());
  }
}

// Genotype sets of the individual side by side, as the bootstrap runs its
// replicates (kReplicateBatch of them): compare with that many times the
// time of one.
void RunHmmSets(benchmark::State& state, int phased, int phaseMixture, int count) {
  Fixture f(phased, phaseMixture);
  // Every set points at the same genotypes, so the sets carry equal work, but each needs its own
  // HmmWork to write to.
  const std::vector<const int*> sets(count, f.Genotypes.data());
  std::vector<HmmWork> work(count, f.work);
  for (auto _ : state) {
    MyHMMSets(f.s, 0, f.data, f.estimates, sets, work);
    // Index 3 requires count to be at least 4; the callers pass 4 and 8.
    benchmark::DoNotOptimize(work[3].Posteriors.data());
  }
}

void BM_HmmPhased(benchmark::State& state) { RunHmm(state, 1, 0); }
// With PHASED at 0, the second flag picks the model: 1 for the mixture, 0 for the Markov phase
// model.
void BM_HmmUnphasedMixture(benchmark::State& state) { RunHmm(state, 0, 1); }
void BM_HmmUnphasedMarkov(benchmark::State& state) { RunHmm(state, 0, 0); }
void BM_HmmPhasedFourSets(benchmark::State& state) { RunHmmSets(state, 1, 0, 4); }
void BM_HmmUnphasedMixtureFourSets(benchmark::State& state) { RunHmmSets(state, 0, 1, 4); }
void BM_HmmUnphasedMarkovFourSets(benchmark::State& state) { RunHmmSets(state, 0, 0, 4); }
void BM_HmmPhasedEightSets(benchmark::State& state) { RunHmmSets(state, 1, 0, 8); }
void BM_HmmUnphasedMixtureEightSets(benchmark::State& state) { RunHmmSets(state, 0, 1, 8); }
void BM_HmmUnphasedMarkovEightSets(benchmark::State& state) { RunHmmSets(state, 0, 0, 8); }

void BM_SimulateData(benchmark::State& state) {
  Fixture f(1, 0);
  RandomSource random;
  for (auto _ : state) {
    SimulateData(f.s, random, 0, f.estimates, f.data, f.NumAlleles, f.Genotypes.data());
    benchmark::DoNotOptimize(f.Genotypes.data());
  }
}

// Numbers the loci by their own index, so three loci give 0, 1, 2.
CounterStream StreamOver(int loci) {
  CounterStream stream;
  for (int l = 0; l < loci; ++l) stream.mapLoci.push_back(static_cast<std::uint32_t>(l));
  return stream;
}

// Each simulation a replicate of its own.
void BM_SimulateDataCounter(benchmark::State& state) {
  Fixture f(1, 0);
  const CounterStream stream = StreamOver(kLoci);
  // Holds a pointer to the stream, which must therefore outlive the loop.
  CounterPlace place{&stream, DrawPurpose::kBootstrap, 0};
  for (auto _ : state) {
    SimulateData(f.s, place, 0, f.estimates, f.data, f.NumAlleles, f.Genotypes.data());
    benchmark::DoNotOptimize(f.Genotypes.data());
    // Without this step every iteration would start from the same place in the stream.
    ++place.set;
  }
}

// One member's bootstrap of 20 replicates on one thread; counter, when not
// null, is the stream it draws from.
void RunBootstrap(benchmark::State& state, const CounterStream* counter) {
  Fixture f(1, 0);
  f.s.MCREPS = 20;
  GenotypeTable table;
  table.TryAssignMissing(static_cast<std::int64_t>(f.Genotypes.size()));
  // The table must already have its 2000 entries before alleles are set one by one.
  for (std::size_t at = 0; at < f.Genotypes.size(); ++at) table.SetAllele(at, f.Genotypes[at]);
  std::vector<BootstrapWork> work(1);
  std::vector<double> nullVariance(kLoci);
  RandomSource random;
  for (auto _ : state) {
    GetGenomeMoments(f.s, random, 1, nullVariance, BootstrapModel{f.data, f.estimates, f.NumAlleles, table, counter},
                     BootstrapRun{work});
    benchmark::DoNotOptimize(nullVariance.data());
  }
}

void BM_BootstrapMember(benchmark::State& state) { RunBootstrap(state, nullptr); }
void BM_BootstrapMemberCounter(benchmark::State& state) {
  const CounterStream stream = StreamOver(kLoci);
  RunBootstrap(state, &stream);
}

// Only registered functions run, so a new BM_ function needs a line here.
BENCHMARK(BM_HmmPhased);
BENCHMARK(BM_HmmUnphasedMixture);
BENCHMARK(BM_HmmUnphasedMarkov);
BENCHMARK(BM_HmmPhasedFourSets);
BENCHMARK(BM_HmmUnphasedMixtureFourSets);
BENCHMARK(BM_HmmUnphasedMarkovFourSets);
BENCHMARK(BM_HmmPhasedEightSets);
BENCHMARK(BM_HmmUnphasedMixtureEightSets);
BENCHMARK(BM_HmmUnphasedMarkovEightSets);
BENCHMARK(BM_SimulateData);
BENCHMARK(BM_SimulateDataCounter);
BENCHMARK(BM_BootstrapMember);
BENCHMARK(BM_BootstrapMemberCounter);

}  // namespace
}  // namespace veltro

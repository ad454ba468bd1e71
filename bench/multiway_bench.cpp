// Cost of the K-population HMM per allele copy, locus and genotype set (a
// bootstrap replicate is one set), for K = 2 to 5 under each ancestry model,
// with the two-population kernel (MyHMM, and MyHMMSets on four sets side by
// side, as the bootstrap runs it) on the same inputs beside K = 2. The
// counter per_copy_locus is the time of one set divided by its copies times
// its loci; work_bytes the K-population work arrays per copy and locus.
#include <benchmark/benchmark.h>

#include <cstddef>
#include <vector>

#include "base/arrays.h"
#include "model/hmm.h"
#include "model/retention.h"
#include "multiway/multiway_hmm.h"
#include "resampling/ran.h"

namespace veltro {
namespace {

constexpr int kLoci = 1000;

// One admixed diploid member, K populations, biallelic loci with an
// unlinked gap every 100 loci; proportions and frequencies drawn.
struct Cohort {
  Settings s;
  InputData data;
  Estimates estimates;
  std::vector<int> Genotypes;

  Cohort(int K, bool phased, int phaseMixture) {
    s.NUMINDS = 1;
    s.NUMLOCI = kLoci;
    s.LINES = 2;
    s.MAXPOPS = K;
    s.MAXALLELES = 2;
    s.MISSING = -9;
    s.PHASED = phased ? 1 : 0;
    RandomSource random;
    data.Individuals.resize(1);
    data.Individuals[0].pop = 3;
    data.Individuals[0].phenotype = 1;
    data.MapDistances.resize(kLoci);
    for (int l = 0; l < kLoci; ++l) data.MapDistances[l] = l % 100 == 0 ? -1.0 : RandomReal(random, 0.0, 0.02);
    data.PhaseInfo.assign(kLoci, 0.5);
    data.PhaseMixture.assign(1, phaseMixture);
    estimates.R.assign(1, 6.0);
    estimates.Retention = RetentionTable(6.0, data.MapDistances);
    double sum = 0.0;
    for (int k = 0; k < K; ++k) sum += estimates.Q.emplace_back(RandomReal(random, 0.1, 1.0));
    for (double& q : estimates.Q) q /= sum;
    estimates.P.assign(static_cast<std::size_t>(kLoci) * K * AlleleSlots(s), 0.0);
    for (int l = 0; l < kLoci; ++l) {
      for (int k = 0; k < K; ++k) {
        const double f = RandomReal(random, 0.05, 0.95);
        estimates.P[FrequencyIndex(s, l, k, 0)] = f;
        estimates.P[FrequencyIndex(s, l, k, 1)] = 1.0 - f;
      }
    }
    Genotypes.resize(2 * kLoci);
    for (int& g : Genotypes) g = RandomInteger(random, 0, 1);
  }
};

// The model of each benchmark: its first argument is K, its second 0 for
// phased data, 1 for the mixture model, 2 for the Markov phase model.
Cohort CohortOf(const benchmark::State& state) {
  const int kind = static_cast<int>(state.range(1));
  return Cohort(static_cast<int>(state.range(0)), kind == 0, kind == 1 ? 1 : 0);
}

void CountPerCopyLocus(benchmark::State& state, int sets) {
  state.counters["per_copy_locus"] =
      benchmark::Counter(2.0 * kLoci * sets, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_MultiwayHmm(benchmark::State& state) {
  const Cohort c = CohortOf(state);
  const MultiwayModel model = MultiwayModelOf(c.s, c.data, c.estimates);
  MultiwayWork work;
  AllocateMultiwayWork(model, work);
  for (auto _ : state) {
    MultiwayHmm(model, 0, c.Genotypes.data(), work);
    benchmark::DoNotOptimize(work.Posteriors.data());
  }
  CountPerCopyLocus(state, 1);
  state.counters["work_bytes"] = static_cast<double>(MultiwayWorkBytes(model)) / (2.0 * kLoci);
}

// The two-population kernel on the same inputs, one set at a time.
void BM_MyHmm(benchmark::State& state) {
  Cohort c = CohortOf(state);
  HmmWork work;
  AllocateHmmWork(c.s, work);
  for (auto _ : state) {
    MyHMM(c.s, 0, c.data, c.estimates, c.Genotypes.data(), work);
    benchmark::DoNotOptimize(work.Posteriors.data());
  }
  CountPerCopyLocus(state, 1);
}

// The two-population kernel on four sets side by side.
void BM_MyHmmFourSets(benchmark::State& state) {
  Cohort c = CohortOf(state);
  HmmWork one;
  AllocateHmmWork(c.s, one);
  const std::vector<const int*> sets(4, c.Genotypes.data());
  std::vector<HmmWork> work(4, one);
  for (auto _ : state) {
    MyHMMSets(c.s, 0, c.data, c.estimates, sets, work);
    benchmark::DoNotOptimize(work[3].Posteriors.data());
  }
  CountPerCopyLocus(state, 4);
}

BENCHMARK(BM_MultiwayHmm)->ArgNames({"K", "model"})->ArgsProduct({{2, 3, 4, 5}, {0, 1, 2}});
BENCHMARK(BM_MyHmm)->ArgNames({"K", "model"})->ArgsProduct({{2}, {0, 1, 2}});
BENCHMARK(BM_MyHmmFourSets)->ArgNames({"K", "model"})->ArgsProduct({{2}, {0, 1, 2}});

}  // namespace
}  // namespace veltro

// The generator against the standard engine of the same sequence, in one
// run: a base draw, and a skipped rnd() call (how a unit of simulation is
// handed to another thread).
#include <benchmark/benchmark.h>

#include <random>

#include "resampling/ran.h"

namespace veltro {
namespace {

constexpr int kDraws = 1 << 20;

void BM_BaseDraw(benchmark::State& state) {
  RandomSource random;
  for (auto _ : state) {
    int sum = 0;
    for (int i = 0; i < kDraws; ++i) sum += random.BaseDraw();
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * kDraws);
}

void BM_BaseDrawStandardEngine(benchmark::State& state) {
  std::mt19937 engine;
  for (auto _ : state) {
    int sum = 0;
    for (int i = 0; i < kDraws; ++i) sum += static_cast<int>(engine() >> 17);
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * kDraws);
}

void BM_SkipRnd(benchmark::State& state) {
  RandomSource random;
  for (auto _ : state) {
    SkipRnd(random, kDraws);
    benchmark::DoNotOptimize(random);
  }
  state.SetItemsProcessed(state.iterations() * kDraws);
}

// A skip made of single calls, as it was made before whole blocks were
// counted.
void BM_SkipRndOneCallAtATime(benchmark::State& state) {
  RandomSource random;
  for (auto _ : state) {
    for (int i = 0; i < kDraws; ++i) benchmark::DoNotOptimize(rnd(random));
  }
  state.SetItemsProcessed(state.iterations() * kDraws);
}

BENCHMARK(BM_BaseDraw);
BENCHMARK(BM_BaseDrawStandardEngine);
BENCHMARK(BM_SkipRnd);
BENCHMARK(BM_SkipRndOneCallAtATime);

}  // namespace
}  // namespace veltro

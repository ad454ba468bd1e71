// The generator against the standard engine of the same sequence, in one
// run: a base draw, and a skipped rnd() call (how a unit of simulation is
// handed to another thread); and the counter stream's base draws, two per
// copy and locus as the simulation takes them.
#include <benchmark/benchmark.h>

#include <random>

#include "resampling/counter_stream.h"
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

// Two draws per locus, each locus from its own counter: items are draws, as
// for BM_BaseDraw.
void BM_CounterBaseDraw(benchmark::State& state) {
  constexpr int kLoci = kDraws / 2;
  CounterStream stream;
  for (int l = 0; l < kLoci; ++l) stream.mapLoci.push_back(static_cast<std::uint32_t>(l));
  CounterPlace place{&stream, DrawPurpose::kBootstrap, 0};
  for (auto _ : state) {
    CounterDraws draws(place, 0);
    draws.StartCopy(0);
    int sum = 0;
    for (int l = 0, end = 0; l < kLoci; ++l) {
      if (l == end) end = draws.StartChunk(l, kLoci);
      draws.StartLocus(l);
      sum += draws.BaseDraw();
      sum += draws.BaseDraw();
    }
    benchmark::DoNotOptimize(sum);
    ++place.set;
  }
  state.SetItemsProcessed(state.iterations() * kDraws);
}

BENCHMARK(BM_BaseDraw);
BENCHMARK(BM_CounterBaseDraw);
BENCHMARK(BM_BaseDrawStandardEngine);
BENCHMARK(BM_SkipRnd);
BENCHMARK(BM_SkipRndOneCallAtATime);

}  // namespace
}  // namespace veltro

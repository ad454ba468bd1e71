// Reading a data file: the token reader against the block reader on 1, 4 and
// 8 threads, on the same file in one run (2,000 individuals x 5,000 loci,
// one row per copy, about 1% missing).
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "base/arrays.h"
#include "base/genotype_table.h"
#include "input/allele_numbering.h"
#include "input/datain.h"

namespace veltro {
namespace {

namespace fs = std::filesystem;

// Times ReadInputFile on a synthetic text file that DataFile writes on its first call and
// afterwards only names by path. FileSettings describes the layout DataFile prints, so the two
// must change together. Read holds the loop shared by both benchmarks and reuses its table and
// other objects across iterations.
constexpr int kIndividuals = 2000;
constexpr int kLoci = 5000;

Settings FileSettings() {
  Settings s;
  s.NUMINDS = kIndividuals;
  s.NUMLOCI = kLoci;
  s.LINES = 2;
  s.MISSING = -9;
  // These three flags match the leading columns of each row: label, population 3, and phenotype 0
  // or 1.
  s.LABEL = 1;
  s.POPDATA = 1;
  s.PHENOTYPE = 1;
  return s;
}

const std::string& DataFile() {
  static const std::string path = [] {
    std::string pattern = (fs::temp_directory_path() / "veltro-read-bench-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) return std::string();
    const std::string file = pattern + "/data";
    std::FILE* out = std::fopen(file.c_str(), "w");
    // A fixed seed gives the same genotypes on every run.
    unsigned state = 12345;
    for (int n = 0; n < kIndividuals; ++n) {
      for (int line = 0; line < 2; ++line) {
        std::fprintf(out, "ind%d 3 %d", n, n % 2);
        for (int l = 0; l < kLoci; ++l) {
          state = state * 1103515245u + 12345u;
          // Takes the top byte because the low bits of such a generator repeat quickly. Of 256
          // values, 0 to 2 become missing (about 1.2%), 3 to 129 allele 1, and the rest allele 2.
          const unsigned draw = state >> 24;
          std::fputs(draw < 3 ? " -9" : draw < 130 ? " 1" : " 2", out);
        }
        std::fputc('\n', out);
      }
    }
    std::fclose(out);
    return file;
  }();
  return path;
}

void Read(benchmark::State& state, int threads) {
  const Settings s = FileSettings();
  InputData data;
  data.Individuals.assign(kIndividuals, IndividualInfo{});
  GenotypeTable table;
  AlleleNumbering numbering;
  BlockPlan plan;
  plan.threads = threads;
  for (auto _ : state) {
    // Resets all 20,000,000 entries inside the timed loop, so both readers bear this cost.
    table.TryAssignMissing(CountOf({s.LINES, s.NUMLOCI, s.NUMINDS}));
    ReadInputFile(s, DataFile(), data, table, numbering, plan);
    benchmark::DoNotOptimize(table.size());
  }
  // Items are tokens: 4000 rows of 5003, or 20,012,000 per iteration.
  state.SetItemsProcessed(state.iterations() * kIndividuals * 2 * (kLoci + 3));
}

void BM_ReadTokenReader(benchmark::State& state) { Read(state, 0); }
void BM_ReadBlocks(benchmark::State& state) { Read(state, static_cast<int>(state.range(0))); }

BENCHMARK(BM_ReadTokenReader)->Unit(benchmark::kMillisecond);
// Wall time is used because the main thread's CPU time would leave out work done on other threads.
BENCHMARK(BM_ReadBlocks)->Arg(1)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace veltro

// `veltro prepare` on a synthetic PLINK fileset, timed against a plain loop
// that reads the same fileset and counts its genotype codes: the counter
// "times_plain_read" is the ratio of the two (what preparing costs beyond
// reading the input once). The fileset is written once per size into a
// scratch folder; the run folder is rewritten on every iteration.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "prepare/prepare.h"

namespace {

namespace fs = std::filesystem;

// Writes N samples (cases and controls alternating) at L markers over 22
// chromosomes, with genotype bits from a fixed linear congruential sequence
// and .P frequencies of 0.5, so that every reading of the .P fits alike.
fs::path WriteFileset(long long samples, long long markers) {
  std::string pattern = (fs::temp_directory_path() / "veltro-prepare-bench-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) return {};
  const fs::path dir = pattern;
  std::ofstream fam(dir / "set.fam"), q(dir / "set.Q"), bim(dir / "set.bim"), p(dir / "set.P");
  for (long long n = 0; n < samples; ++n) {
    fam << "f" << n << " s" << n << " 0 0 0 " << (n % 2 == 0 ? 2 : 1) << "\n";
    q << "0.400000 0.600000\n";
  }
  for (long long l = 0; l < markers; ++l) {
    bim << 1 + l * 22 / markers << "\tm" << l << "\t" << l * 0.001 << "\t" << l * 1000 + 1 << "\tG\tA\n";
    p << "0.500000 0.500000\n";
  }
  std::FILE* bed = std::fopen((dir / "set.bed").c_str(), "wb");
  const unsigned char magic[] = {0x6c, 0x1b, 0x01};
  std::fwrite(magic, 1, 3, bed);
  std::vector<unsigned char> block(static_cast<size_t>((samples + 3) / 4));
  unsigned state = 12345;
  for (long long l = 0; l < markers; ++l) {
    for (unsigned char& byte : block) byte = static_cast<unsigned char>((state = state * 1103515245u + 12345u) >> 24);
    std::fwrite(block.data(), 1, block.size(), bed);
  }
  std::fclose(bed);
  return dir;
}

// The plain loop: every line of the .fam and .bim, every byte of the .bed,
// each genotype code counted.
long long ReadPlainly(const fs::path& dir) {
  long long lines = 0;
  for (const char* name : {"set.fam", "set.bim"}) {
    std::ifstream in(dir / name);
    for (std::string line; std::getline(in, line);) ++lines;
  }
  std::FILE* bed = std::fopen((dir / "set.bed").c_str(), "rb");
  std::vector<unsigned char> buffer(1 << 20);
  long long counts[4] = {0, 0, 0, 0};
  for (size_t got; (got = std::fread(buffer.data(), 1, buffer.size(), bed)) > 0;) {
    for (size_t i = 0; i < got; ++i) {
      for (int shift = 0; shift < 8; shift += 2) ++counts[(buffer[i] >> shift) & 3];
    }
  }
  std::fclose(bed);
  return lines + counts[0] + counts[1] + counts[2] + counts[3];
}

int Prepare(const fs::path& dir) {
  const std::string prefix = (dir / "set").string();
  const std::string q = (dir / "set.Q").string();
  const std::string p = (dir / "set.P").string();
  const std::string out = (dir / "run").string();
  const veltro::prepare::PrepareOptions options = veltro::prepare::ParsePrepareOptions(
      {"--bfile", prefix, "--q", q, "--p", p, "--generations", "6", "--out", out, "--force"});
  // Its console lines would break into the benchmark's table.
  std::fflush(stdout);
  const int saved = dup(1);
  const int null = open("/dev/null", O_WRONLY);
  dup2(null, 1);
  veltro::OutputRegistry outputs;
  const int status = veltro::prepare::RunPrepare(options, outputs);
  std::fflush(stdout);
  dup2(saved, 1);
  close(null);
  close(saved);
  return status;
}

double Seconds(const std::chrono::steady_clock::time_point& since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

void BM_PrepareFileset(benchmark::State& state) {
  const fs::path dir = WriteFileset(state.range(0), state.range(1));
  const auto start = std::chrono::steady_clock::now();
  benchmark::DoNotOptimize(ReadPlainly(dir));
  const double plain = Seconds(start);
  double prepared = 0.0;
  for (auto _ : state) {
    const auto begin = std::chrono::steady_clock::now();
    if (Prepare(dir) != 0) state.SkipWithError("veltro prepare failed");
    prepared += Seconds(begin);
  }
  state.counters["plain_read_s"] = plain;
  state.counters["times_plain_read"] = prepared / static_cast<double>(state.iterations()) / plain;
  fs::remove_all(dir);
}

BENCHMARK(BM_PrepareFileset)
    ->ArgNames({"samples", "markers"})
    ->Args({2000, 20000})
    ->Args({10000, 100000})
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

}  // namespace

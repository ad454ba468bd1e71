#!/usr/bin/env bash
# Builds the benchmarks in release mode and runs them: the per-individual
# kernels (Google Benchmark), then whole analyses of simulated cohorts under
# each ancestry model against a previous version built from a git worktree in
# the same run (scripts/benchmark_runs.py: ns per allele copy, locus and
# replicate, speed-up on 2, 4 and 8 threads beside the machine's ceiling,
# peak memory in pieces and summed for a large run), and the locus
# regression's time beside the HMM's (scripts/regression_benchmark.py).
# Compare figures within one run (as ratios): the machine's speed varies
# from run to run.
#
# Usage: ./scripts/run-benchmarks.sh [--against REF] [benchmark_runs.py options]
# REF defaults to main, or to the commit before it when this is main.
set -euo pipefail
cd "$(dirname "$0")/.."

against=main
if [ "$(git rev-parse HEAD)" = "$(git rev-parse main 2>/dev/null || true)" ]; then against=main~1; fi
if [ "${1:-}" = --against ]; then
  against=$2
  shift 2
fi

./scripts/install-build-deps.sh --bench
cmake --workflow --preset bench >/dev/null
./build/bench/bench/veltro_bench
./build/bench/bench/veltro_prepare_bench

previous=$(mktemp -d)
trap 'git worktree remove --force "$previous/source" >/dev/null 2>&1 || true; rm -rf "$previous"' EXIT
git worktree add --detach "$previous/source" "$against" >/dev/null 2>&1
cmake -S "$previous/source" -B "$previous/build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
  >/dev/null
cmake --build "$previous/build" --target veltro >/dev/null
echo "Previous version: $against ($(git rev-parse --short "$against"))"
python3 scripts/benchmark_runs.py --new build/bench --previous "$previous/build" "$@"
python3 scripts/regression_benchmark.py --build build/bench

#!/usr/bin/env bash
# Builds the benchmarks in release mode and runs them. Compare figures within
# one run (as ratios): the machine's speed varies from run to run.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-build-deps.sh --bench
cmake --workflow --preset bench >/dev/null
./build/bench/bench/veltro_bench "$@"
./build/bench/bench/veltro_prepare_bench

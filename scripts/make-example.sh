#!/usr/bin/env bash
# Regenerates the bundled example folder from the options recorded next to it.
# The simulator is deterministic, so this rewrites the same bytes.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --preset release >/dev/null
cmake --build --preset release --target veltro-sim >/dev/null
# The options file holds one option per line; word splitting is intended.
# shellcheck disable=SC2046
./build/release/sim/veltro-sim $(cat examples/admixed-cohort.args) --out examples/admixed-cohort --force

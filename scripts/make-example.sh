#!/usr/bin/env bash
# Regenerates the bundled example folder from the options recorded next to it,
# and the same cohort as a PLINK fileset with its .Q/.P estimates in
# examples/admixed-cohort-plink. The simulator is deterministic, so this
# rewrites the same bytes.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --preset release >/dev/null
cmake --build --preset release --target veltro-sim >/dev/null
# The options file holds one option per line; word splitting is intended.
# shellcheck disable=SC2046
./build/release/sim/veltro-sim $(cat examples/admixed-cohort.args) --out examples/admixed-cohort --force

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
# shellcheck disable=SC2046
./build/release/sim/veltro-sim $(cat examples/admixed-cohort.args) --plink --ancestry-files --out "$scratch" >/dev/null
mkdir -p examples/admixed-cohort-plink
for ext in bed bim fam Q P; do cp "$scratch/cohort.$ext" examples/admixed-cohort-plink/; done

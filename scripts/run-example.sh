#!/usr/bin/env bash
# Builds Veltro, runs it on the bundled simulated cohort in a scratch folder
# (the example folder itself is never written), and reports the strongest
# case-control signal next to the disease locus the cohort was simulated with.
set -euo pipefail
cd "$(dirname "$0")/.."
source_dir=$PWD
./scripts/install-build-deps.sh
cmake --preset release >/dev/null
cmake --build --preset release --target veltro >/dev/null

run_dir=$(mktemp -d "${TMPDIR:-/tmp}/veltro-example.XXXXXX")
cp examples/admixed-cohort/* "$run_dir"
cd "$run_dir"
start=$SECONDS
"$source_dir/build/release/veltro"
elapsed=$((SECONDS - start))

python3 - "$elapsed" <<'PY'
import os
import sys

with open("cohort") as f:
    names = f.readline().split()
    distances = [float(d) for d in f.readline().split()]
# A negative distance starts a new chromosome; positions count from its first marker.
chromosome, position = [], []
for d in distances:
    if d < 0:
        chromosome.append(chromosome[-1] + 1 if chromosome else 1)
        position.append(0.0)
    else:
        chromosome.append(chromosome[-1])
        position.append(position[-1] + d)

with open("output_test2") as f:
    test2 = [float(v) for v in f.read().split()]
with open("output_extrs2") as f:
    extremes = sorted(abs(float(v)) for v in f.read().split())
with open("truth") as f:
    truth = dict(line.split(None, 1) for line in f if len(line.split()) == 2)
truth = {key: value.strip() for key, value in truth.items()}

top = max(range(len(test2)), key=lambda l: abs(test2[l]))
# The smallest |statistic| whose genome-wide p-value, (1 + null maxima at
# least as large) / (1 + null data sets), is at most 5%.
threshold = sorted(extremes, reverse=True)[(len(extremes) + 1) // 20 - 1]
print(f"\nThe analysis took {sys.argv[1]} s. Its output files are in {os.getcwd()}")
print(f"Largest case-control statistic (output_test2): {test2[top]:.5f} at locus {top + 1}, "
      f"{names[top]}, chromosome {chromosome[top]} at {100 * position[top]:.1f} cM")
print(f"Simulated disease locus: chromosome {truth['disease_chromosome']} at "
      f"{100 * float(truth['disease_position']):.1f} cM, nearest marker {truth['nearest_marker_index']}, "
      f"{truth['nearest_marker_name']}, risk ratio {truth['risk_ratio']}")
print(f"Genome-wide 5% threshold from {len(extremes)} null data sets (output_extrs2): "
      f"|statistic| above {threshold:.5f}")
print("Table, summary and report: output_results.tsv, output_summary.txt, output_report.html")
PY

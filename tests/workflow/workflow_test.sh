#!/usr/bin/env bash
# The Snakemake workflow against the run it cuts: the bundled example's
# cohort (its simulation options, its genome laid on six chromosomes so that
# four groups can be cut from it, 20 replicates and null data sets), prepared
# from its PLINK fileset, run as 4 chromosome groups with --cores 4 and one
# thread per job, and with --cores 8 and eight threads per job, must write
# the files of `veltro --stream counter` on the whole folder byte for byte
# (the run logs aside: they record times and folders); and `veltro merge`
# refuses a shard set with a shard missing, or with a shard of another run.
# Exit status 77 (skipped) when snakemake is not installed.
# Usage: workflow_test.sh VELTRO VELTRO_SIM SOURCE_DIR
set -euo pipefail
veltro=$1 sim=$2 source=$3
command -v snakemake >/dev/null || { echo "snakemake is not installed: skipped"; exit 77; }

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cd "$scratch"
failures=0
fail() {
  echo "FAILED: $*"
  failures=$((failures + 1))
}

# The example's options, then the six chromosomes (later options win).
# shellcheck disable=SC2046
"$sim" $(cat "$source/examples/admixed-cohort.args") --chromosomes 6 --chromosome-length 0.6,0.6,0.5,0.5,0.4,0.4 \
  --markers 75 --plink --ancestry-files --out cohort >/dev/null
prepare="--bfile cohort/cohort --q cohort/cohort.Q --p cohort/cohort.P --generations 10 --mcreps 20 --extremes 20"

workflow() {  # WORK THREADS_PER_JOB CORES
  snakemake -s "$source/workflow/Snakefile" --cores "$3" --quiet \
    --config veltro="$veltro" prepare="$prepare" work="$1" groups=4 threads_per_job="$2" >"$1.console" 2>&1 ||
    { cat "$1.console"; fail "the workflow in $1"; }
}
workflow one-thread 1 4
workflow "$PWD/eight-threads" 8 8  # a work folder named by its absolute path

# shellcheck disable=SC2086
"$veltro" prepare $prepare --out whole >/dev/null
(cd whole && "$veltro" --stream counter >console) || fail "veltro --stream counter on the whole folder"

# Every file the whole run writes, the converted estimates and their dump
# aside (a shard writes those in its own folder), must be the merge's. The
# workflow's folders also hold the binary genotypes, which record the data
# file's modification time; each shard must have read its genotypes there.
same() {  # FOLDER FOLDER
  diff -r --exclude='*.log' --exclude='*_ests' --exclude=debugdatain --exclude=console --exclude=genotypes.bin \
    "$1" "$2" >/dev/null ||
    fail "$1 and $2 differ: $(diff -rq --exclude='*.log' --exclude='*_ests' --exclude=debugdatain \
      --exclude=console --exclude=genotypes.bin "$1" "$2" | head -5)"
}
same whole one-thread/run
same one-thread/run eight-threads/run
[ -s one-thread/results/output_report.html ] || fail "the workflow wrote no report"
for log in one-thread/shards/*/output.log eight-threads/shards/*/output.log; do
  grep -q "^genotypes	binary	" "$log" || fail "$log: the shard did not read the binary genotypes"
done

# A shard set with a shard missing, and one with a shard of another seed.
refused() {  # WHAT NAMED_IN_THE_MESSAGE SHARD...
  local what=$1 named=$2
  shift 2
  local status=0
  (cd whole && "$veltro" merge "$@" >"../merge-$what.console") || status=$?
  [ "$status" -ne 0 ] || fail "merge took a shard set with $what"
  grep -q -- "$named" "merge-$what.console" || fail "merge with $what does not name $named: $(cat "merge-$what.console")"
}
shards=$PWD/one-thread/shards
refused "a shard missing" "loci 301 to 450" "$shards/1" "$shards/2" "$shards/3"
mkdir other && cp whole/mainparams whole/extraparams whole/genotypes whole/genotypes_f other/
(cd other && "$veltro" --stream counter --seed 2 --chromosomes 5-6 --shard-out "$PWD/shard" >/dev/null) ||
  fail "the foreign shard"
refused "a foreign shard" "other/shard" "$shards/1" "$shards/2" "$shards/3" "$PWD/other/shard"

if [ "$failures" -gt 0 ]; then
  echo "workflow test: $failures failures"
  exit 1
fi
echo "workflow test passed"

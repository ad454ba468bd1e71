#!/usr/bin/env bash
# Builds the libFuzzer targets (preset "fuzz", clang) and runs each of them
# for SECONDS (default 60) at the same time, from a seed corpus made of the
# test fixtures and the example. Prints each target's executions; a crash,
# a sanitizer report or a broken invariant fails the script and leaves the
# input that caused it in the printed folder.
#   ./scripts/run-fuzz.sh [SECONDS]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
root=$PWD

./scripts/install-build-deps.sh --fuzz
cmake --workflow --preset fuzz >/dev/null

work=$(mktemp -d)
small=tests/fixtures/small
example=examples/admixed-cohort
seed() { mkdir -p "$work/seeds/$1"; cat > "$work/seeds/$1/$2"; }

# Parameter files as they are.
for file in $small/mainparams $small/extraparams $example/mainparams $example/extraparams; do
  seed fuzz_param_file "$(basename "$(dirname "$file")")-$(basename "$file")" < "$file"
done
# Arguments separated by zero bytes.
printf -- '-m\0mainparams\0-e\0extraparams\0-i\0smalldata\0-o\0small\0-L\0003\0-N\0004\0-T\0002' |
  seed fuzz_command_line short-options
printf -- '--threads\0002\0-K\0002\0-R\00020\0-H\0001\0-X\0003' | seed fuzz_command_line long-option
# The small fixture's layout in the targets' prefix bytes (tests/fuzz/layout_prefix.h),
# then its files: 4 individuals, 3 loci, 2 rows each, label, population,
# phenotype, names and distances; missing -9, phased, linkage.
{ printf '\003\002\001\073\000\000\011'; cat $small/smalldata; } | seed fuzz_data_file small
# The same, then the number of parts less 2 for the check's scan.
{ printf '\003\002\001\073\000\000\011\001'; cat $small/smalldata; } | seed fuzz_check_scan small
{ printf '\003\001'; cat $small/smalldata_f; } | seed fuzz_converter small
# The example's results cut to its first 6 individuals and 6 loci.
{ printf '\005\001'; sed -n 1,16p $example/cohort_f; echo
  sed -n '/^Estimated frequencies/,/^Locus 7 /p' $example/cohort_f | sed '$d'; echo 'Here ends the table.'; } |
  seed fuzz_converter example
{ printf '\003\002\000\002\002\002\000\000\000\000'
  printf '%s\n' 2.000000 0.300000 0.600000 0.450000 0.800000 0.200000 0.800000 0.700000 0.300000 \
    0.350000 0.650000 0.900000 0.100000 0.500000 0.500000 0.150000 0.850000; } | seed fuzz_estimates small

# The shipped PLINK example's tables cut to their first lines, the first
# byte naming the table (tests/fuzz/fuzz_prepare_tables.cpp): 0 .Q, 1 .P,
# 2 .bim, 3 .fam, 4 a phenotype file read by IID, 24 by FID and IID from the
# column "status".
plink=examples/admixed-cohort-plink/cohort
for table in 0:Q 1:P 2:bim 3:fam; do
  { printf "\\00${table%%:*}"; head -12 "$plink.${table#*:}"; } | seed fuzz_prepare_tables "${table#*:}"
done
printf '\004FID IID pheno\nx a 2\n0 c 1\n' | seed fuzz_prepare_tables phenotypes-by-iid
printf '\030\xEF\xBB\xBF#FID IID age status\r\nf1 a 40 2\r\n\r\nf2 a 50 NA\r\n' | seed fuzz_prepare_tables phenotypes
printf '\000\xEF\xBB\xBF1.000000 0.000000\n\n0.5 0.5\n1e-5 0.99999\n' | seed fuzz_prepare_tables Q-edges

# Files kept for a target as they are (tests/fuzz/corpus/TARGET).
for folder in tests/fuzz/corpus/*/; do
  mkdir -p "$work/seeds/$(basename "$folder")" && cp "$folder"* "$work/seeds/$(basename "$folder")/"
done

targets=(fuzz_param_file fuzz_command_line fuzz_data_file fuzz_check_scan fuzz_converter fuzz_estimates fuzz_vcf
         fuzz_prepare_tables)
pids=()
for target in "${targets[@]}"; do
  mkdir -p "$work/$target/corpus"
  (cd "$work/$target" &&
    "$root/build/fuzz/tests/fuzz/$target" corpus "$work/seeds/$target" -max_total_time="$seconds" \
      -close_fd_mask=1 -print_final_stats=1 >log 2>&1) &
  pids+=($!)
done
failed=0
for i in "${!targets[@]}"; do
  target=${targets[$i]}
  if wait "${pids[$i]}"; then
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$work/$target/log")
    echo "$target: $runs executions, nothing found"
  else
    echo "$target: FAILED (log and reproducer in $work/$target)"
    tail -40 "$work/$target/log"
    failed=1
  fi
done
[ $failed -eq 0 ] && rm -rf "$work"
exit $failed

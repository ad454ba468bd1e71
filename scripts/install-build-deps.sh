#!/usr/bin/env bash
# Installs, from Debian's packages, whatever the build and the tests need and
# the machine lacks: a compiler, CMake, Ninja, GoogleTest, Python 3, htslib
# (VCF/BCF input of `veltro prepare` and the local-ancestry files, found with
# pkg-config), Eigen (the locus regression), Random123 (the counter stream), plink2 (its conversion and
# regression tests), bcftools (reading the local-ancestry export in the
# tests), shapeit4-example (real haplotypes for veltro-sim and the tests of
# real-file quirks) and groff (the
# test of the manual pages); with --bench also Google Benchmark, with --clang also
# clang++, with --fuzz also clang++ and its libFuzzer runtime, with --browser
# also Chromium (for the test that opens the HTML report in a headless browser),
# with --workflow also Snakemake (the workflow in workflow/ and its test),
# with --panel-study also R's snpStats and shapeit4 (sim/studies/snpstats_panel.py:
# a phased panel of two populations for the calibration study; not needed by CI).
# Several flags may be given.
set -euo pipefail
flags=" $* "

missing=()
command -v c++ >/dev/null || missing+=(g++)
command -v cmake >/dev/null || missing+=(cmake)
command -v ninja >/dev/null || missing+=(ninja-build)
command -v python3 >/dev/null || missing+=(python3)
command -v pkg-config >/dev/null || missing+=(pkg-config)
pkg-config --exists htslib 2>/dev/null || dpkg -s libhts-dev >/dev/null 2>&1 || missing+=(libhts-dev)
command -v plink2 >/dev/null || missing+=(plink2)
command -v bcftools >/dev/null || missing+=(bcftools)
command -v groff >/dev/null || missing+=(groff-base)
# Real phased haplotypes and genetic maps for the haplotype cohorts of veltro-sim.
[ -e /usr/share/doc/shapeit4/examples/test/reference.vcf.gz ] || missing+=(shapeit4-example)
[ -e /usr/include/Random123/philox.h ] || dpkg -s librandom123-dev >/dev/null 2>&1 || missing+=(librandom123-dev)
[ -e /usr/include/eigen3/Eigen/Dense ] || dpkg -s libeigen3-dev >/dev/null 2>&1 || missing+=(libeigen3-dev)
[ -e /usr/lib/x86_64-linux-gnu/cmake/GTest ] || [ -e /usr/lib/cmake/GTest ] || [ -e /usr/share/cmake/GTest ] ||
  dpkg -s libgtest-dev >/dev/null 2>&1 || missing+=(libgtest-dev)
if [[ $flags == *" --clang "* ]]; then
  command -v clang++ >/dev/null || missing+=(clang)
fi
if [[ $flags == *" --bench "* ]]; then
  [ -e /usr/lib/x86_64-linux-gnu/cmake/benchmark ] || [ -e /usr/lib/cmake/benchmark ] ||
    dpkg -s libbenchmark-dev >/dev/null 2>&1 || missing+=(libbenchmark-dev)
fi
if [[ $flags == *" --fuzz "* ]]; then
  command -v clang++ >/dev/null || missing+=(clang)
  [ -n "$(find /usr/lib/llvm-*/lib/clang -name 'libclang_rt.fuzzer-x86_64.a' 2>/dev/null | head -1)" ] ||
    dpkg -s libclang-rt-14-dev >/dev/null 2>&1 || missing+=(libclang-rt-14-dev)
fi
if [[ $flags == *" --browser "* ]]; then
  command -v chromium >/dev/null || missing+=(chromium)
fi
if [[ $flags == *" --workflow "* ]]; then
  command -v snakemake >/dev/null || missing+=(snakemake)
fi
if [[ $flags == *" --panel-study "* ]]; then
  dpkg -s r-bioc-snpstats >/dev/null 2>&1 || missing+=(r-bioc-snpstats)
  command -v shapeit4 >/dev/null || missing+=(shapeit4)
fi

if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update -q
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -q "${missing[@]}"
fi

#!/usr/bin/env bash
# Builds the HMM kernel test alone with each compiler the project builds with
# (g++ and clang++) at each build type (Debug, RelWithDebInfo at -O2, Release
# at -O3) and runs it: the kernels must give the plain passes' bits under
# every optimiser, which one build type alone cannot show.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-build-deps.sh --clang
for compiler in g++ clang++; do
  for type in Debug RelWithDebInfo Release; do
    dir="build/kernel-bits/$compiler-$type"
    cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE="$type" -DCMAKE_CXX_COMPILER="$compiler" \
      -DVELTRO_WERROR=ON >/dev/null
    cmake --build "$dir" --target veltro_kernel_tests >/dev/null
    echo "Kernel bits, $compiler $type:"
    "$dir/tests/veltro_kernel_tests" --gtest_brief=1
  done
done

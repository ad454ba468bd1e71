#!/usr/bin/env bash
# Installs what the build and the tests need and the machine lacks (Debian
# packages only), then configures, builds and runs the whole suite.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-build-deps.sh
cmake --workflow --preset test

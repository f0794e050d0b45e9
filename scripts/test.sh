#!/usr/bin/env bash
# Installs what is missing, builds Echolotse with its tests and runs every test (CTest).
# Tests that send ICMP make their own network namespace and need root; set
# ECHOLOTSE_REQUIRE_NETNS=1 to make a missing namespace a failure instead of a skip.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh test
build_dir=${ECHOLOTSE_BUILD_DIR:-build}
# The benchmarks are not tests: bench/run.sh builds and runs them in a build of its own.
source scripts/compiler-cache.sh
cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DECHOLOTSE_BENCH=OFF \
    "${compiler_cache_args[@]}" "$@" >/dev/null
cmake --build "$build_dir" --parallel "$(nproc)"
echo "-- built in $SECONDS s"
ctest --test-dir "$build_dir" --output-on-failure --parallel 2

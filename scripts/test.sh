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
source scripts/build-flags.sh
cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DECHOLOTSE_BENCH=OFF \
    "${compiler_cache_args[@]}" "$@" >/dev/null
cmake --build "$build_dir" --parallel "$(nproc)"
echo "-- built in $SECONDS s"
tests_started=$SECONDS
status=0
ctest --test-dir "$build_dir" --output-on-failure --parallel "${ECHOLOTSE_TEST_JOBS:-2}" 2>&1 |
    tee "$build_dir/ctest-output.txt" || status=$?
scripts/slowest-tests.sh "$build_dir/ctest-output.txt"
echo "-- tested in $((SECONDS - tests_started)) s"
exit "$status"

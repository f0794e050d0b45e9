#!/usr/bin/env bash
# Builds with clang, AddressSanitizer and UndefinedBehaviorSanitizer, runs the whole suite on
# that build, then runs each fuzzer for a bounded time (20 s each, or FUZZ_SECONDS) over its
# committed seed corpus.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh test
build_dir=${ECHOLOTSE_SAN_BUILD_DIR:-build-san}
source scripts/compiler-cache.sh
cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE=Debug "${compiler_cache_args[@]}" \
    -DCMAKE_CXX_COMPILER=clang++ -DECHOLOTSE_SANITIZE=ON -DECHOLOTSE_FUZZ=ON >/dev/null
cmake --build "$build_dir" --parallel "$(nproc)"
echo "-- built in $SECONDS s"
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
# The suppressions are read by every sanitized process, also by those a test starts as another
# user: a copy in a folder everyone may enter (the clone may lie where only root may).
lsan_suppressions=$(mktemp /tmp/echolotse-lsan.XXXXXX)
trap 'rm -f "$lsan_suppressions"' EXIT
cp tests/lsan.supp "$lsan_suppressions" && chmod 644 "$lsan_suppressions"
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$lsan_suppressions:print_suppressions=0}
tests_started=$SECONDS
status=0
ctest --test-dir "$build_dir" --output-on-failure --parallel "${ECHOLOTSE_TEST_JOBS:-2}" 2>&1 |
    tee "$build_dir/ctest-output.txt" || status=$?
scripts/slowest-tests.sh "$build_dir/ctest-output.txt"
echo "-- tested in $((SECONDS - tests_started)) s"

[ "$status" = 0 ] || exit "$status"

if [ -x scripts/fuzz.sh ]; then
    scripts/fuzz.sh "$build_dir" "${FUZZ_SECONDS:-20}" # seconds per target
fi

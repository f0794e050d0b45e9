#!/usr/bin/env bash
# Runs every libFuzzer target of a build made with ECHOLOTSE_FUZZ=ON for a bounded time over a
# copy of its seed corpus (fuzz/corpus/<name>) and its regression inputs (fuzz/regressions/<name>),
# as many targets at once as there are processors (or FUZZ_JOBS); prints one summary line per
# target and fails when any target crashes, leaks, hangs or runs out of memory. The input and
# the log of a finding are kept in <build_dir>/fuzz-findings/<name>/.
# Usage: scripts/fuzz.sh <build_dir> [seconds] [max_len] [target ...]
#   seconds   time per target (default 30, or FUZZ_SECONDS)
#   max_len   longest input in bytes (default: libFuzzer's own choice, or FUZZ_MAX_LEN)
#   target    names such as ini_file or log_name (default: every target)
# A long run over 64 KiB inputs, an hour per target:  scripts/fuzz.sh build-fuzz 3600 65536
set -euo pipefail
cd "$(dirname "$0")/.."
usage="usage: scripts/fuzz.sh <build_dir> [seconds] [max_len] [target ...]"
build_dir=${1:?$usage}
seconds=${2:-${FUZZ_SECONDS:-30}}
max_len=${3:-${FUZZ_MAX_LEN:-}}
shift $(($# < 3 ? $# : 3))
for number in "$seconds" $max_len; do
    [[ $number =~ ^[1-9][0-9]*$ ]] || { echo "$usage: '$number' is not a whole number" >&2; exit 2; }
done
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
    for source in fuzz/fuzz_*.cpp; do
        name=$(basename "$source" .cpp)
        targets+=("${name#fuzz_}")
    done
fi

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$PWD/tests/lsan.supp:print_suppressions=0}

# Everything a run writes, the settings files of fuzz_ini_file included, goes to one folder that
# is removed at the end; in memory where there is /dev/shm, as the settings writer syncs to disk.
if [ -d /dev/shm ] && [ -w /dev/shm ]; then
    work=$(mktemp -d -p /dev/shm echolotse-fuzz.XXXXXX)
else
    work=$(mktemp -d)
fi
trap 'rm -rf "$work"' EXIT
export TMPDIR="$work"
findings="$build_dir/fuzz-findings"
rm -rf "$findings"

# The value of "name: value" in libFuzzer's final statistics.
stat() { sed -n "s/^stat::$1: *//p" "$2" | tail -n 1; }

# Runs one target; its summary line (and, on a finding, its stack) goes to $work/<name>.summary.
FuzzOne() {
    local name=$1 exe="$build_dir/fuzz/fuzz_$1" start=$SECONDS
    local summary="$work/$name.summary"
    if [ ! -x "$exe" ]; then
        echo "fuzz $name: FAILED, not built ($exe)" >"$summary"
        return 1
    fi
    # libFuzzer adds what it finds to the first folder: a copy, so the committed seeds stay.
    local corpus="$work/corpus-$name"
    mkdir -p "$corpus"
    if [ -d "fuzz/corpus/$name" ]; then
        cp -r "fuzz/corpus/$name/." "$corpus/"
    fi
    local inputs=("$corpus")
    if [ -d "fuzz/regressions/$name" ]; then
        inputs+=("fuzz/regressions/$name")
    fi
    local options=(-max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1
        -artifact_prefix="$work/finding-$name-")
    if [ -n "$max_len" ]; then
        options+=(-max_len="$max_len")
    fi
    if [ -f "fuzz/$name.dict" ]; then
        options+=(-dict="fuzz/$name.dict")
    fi
    local log="$work/$name.log" status=0
    "$exe" "${options[@]}" "${inputs[@]}" >"$log" 2>&1 || status=$?
    if [ $status = 0 ]; then
        local last cov corp
        last=$(grep -E '^#[0-9]+' "$log" | tail -n 1)
        cov=$(sed -n 's/.* cov: \([0-9]*\).*/\1/p' <<<"$last")
        corp=$(sed -n 's/.* corp: \([0-9]*\)\/.*/\1/p' <<<"$last")
        echo "fuzz $name: ok, $(stat number_of_executed_units "$log") runs in $((SECONDS - start)) s" \
            "($(stat average_exec_per_sec "$log")/s), coverage $cov, corpus $corp," \
            "$(stat new_units_added "$log") new, peak $(stat peak_rss_mb "$log") MB" >"$summary"
        return 0
    fi
    mkdir -p "$findings/$name"
    cp "$log" "$findings/$name/"
    cp "$work"/finding-"$name"-* "$findings/$name/" 2>/dev/null || true
    local kind
    kind=$(grep -o -m 1 -E 'ERROR: (AddressSanitizer|LeakSanitizer|libFuzzer): [a-z-]+|runtime error|broken promise' "$log" || echo "exit status $status")
    {
        echo "fuzz $name: FAILED after $((SECONDS - start)) s ($kind); input and log in $findings/$name/"
        # The finding with its stack, for the CI log.
        { grep -E -A 60 -m 1 'broken promise|runtime error|==[0-9]+==ERROR|ERROR: libFuzzer' "$log" ||
            tail -n 20 "$log"; } | head -n 80 | sed 's/^/    /'
    } >"$summary"
    return 1
}

# As many targets at once as there are processors (each libFuzzer run uses one), the summaries
# printed in the targets' order.
jobs=${FUZZ_JOBS:-$(nproc)}
failed=0
stage_start=$SECONDS
running=0
for name in "${targets[@]}"; do
    if [ $running -ge "$jobs" ]; then
        wait -n || failed=1
        running=$((running - 1))
    fi
    FuzzOne "$name" &
    running=$((running + 1))
done
while [ $running -gt 0 ]; do
    wait -n || failed=1
    running=$((running - 1))
done
for name in "${targets[@]}"; do
    cat "$work/$name.summary"
done
echo "fuzz stage: $((SECONDS - stage_start)) s"
exit $failed

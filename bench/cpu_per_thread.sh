#!/usr/bin/env bash
# Where the running program's CPU goes, thread by thread, beside its peers in the same minutes:
# the measuring copy and an identical idle copy (windowed under Xvfb at 1 s, as in
# bench_running_cost), `ping -i 1 127.0.0.1` and the bare Qt window (floor_qt_window). For every
# thread: its time on a CPU a second and how often a second it was put on one (the kernel's
# schedstat), so a cycle's cost shows as wake-ups and what each costs. On a virtual machine a
# wake-up from idle is dear; these figures tell it from the program's own work.
#
#   bench/cpu_per_thread.sh [program]      as root; program defaults to the build's
#
# Environment: BUILD_DIR (default <repo>/build-bench), BENCH_THREAD_SECONDS (60, the measured
# time), BENCH_PIN_CPU (unset; a CPU number runs both copies and ping on that one CPU only).
set -euo pipefail

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${BUILD_DIR:-$repo/build-bench}
program=${1:-$build/app/echolotse}
seconds=${BENCH_THREAD_SECONDS:-60}
qtFloor=$build/bench/floor_qt_window

. "$repo/bench/namespace_desktop.sh"
RequireRootAndTools cpu_per_thread Xvfb openbox trayer dbus-daemon ping xprop
if [ $# -eq 0 ] || [ ! -x "$qtFloor" ]; then
    cmake --build "$build" --parallel 2 --target echolotse floor_qt_window >/dev/null
fi

work=$(mktemp -d /tmp/echolotse-threads.XXXXXX)
trap 'rm -rf "$work"' EXIT
MakeMeasuringAndIdleCopies "$work" "$program"

echo "== CPU per thread at 1 s, windows shown, $seconds s =="
echo "  program: $program"
[ -n "${BENCH_PIN_CPU:-}" ] && echo "  both copies and ping on CPU $BENCH_PIN_CPU only"
echo "  load average at start: $(cut -d' ' -f1-3 /proc/loadavg)"

REPO=$repo WORK=$work SECONDS_MEASURED=$seconds QT_FLOOR=$qtFloor PIN=${BENCH_PIN_CPU:-} \
    unshare -n bash -euo pipefail -c '
. "$REPO/bench/namespace_desktop.sh"
StartNamespaceDesktop

pinned=()
[ -n "$PIN" ] && pinned=(taskset -c "$PIN")
"${pinned[@]}" "$WORK/measuring/echolotse" >"$WORK/measuring.out" 2>&1 &
pids+=($!); measuring=$!
"${pinned[@]}" "$WORK/idle/echolotse" >"$WORK/idle.out" 2>&1 &
pids+=($!); idle=$!
"${pinned[@]}" ping -i 1 127.0.0.1 >/dev/null 2>&1 &
pids+=($!); ping=$!
"$QT_FLOOR" $((SECONDS_MEASURED + 60)) >"$WORK/floor.out" 2>&1 &
pids+=($!); floor=$!

rows() { cat "$WORK/measuring"/*.CSV 2>/dev/null | wc -l; }
for _ in $(seq 1200); do [ "$(rows)" -ge 6 ] && break; sleep 0.1; done
sleep 10
snapshot() { # name pid tid run-time-ns slices, one line per thread
    for entry in measuring:$measuring idle:$idle ping:$ping floor_qt_window:$floor; do
        local pid=${entry#*:}
        for task in /proc/$pid/task/*; do
            read -r ns _ slices <"$task/schedstat" || continue
            echo "${entry%%:*} $pid ${task##*/} $ns $slices"
        done
    done
}
snapshot >"$WORK/before"; rows0=$(rows)
sleep "$SECONDS_MEASURED"
snapshot >"$WORK/after"; rows1=$(rows)
echo "rows $((rows1 - rows0))"
join <(awk "{print \$1\"/\"\$2\"/\"\$3, \$4, \$5}" "$WORK/before" | sort) \
     <(awk "{print \$1\"/\"\$2\"/\"\$3, \$4, \$5}" "$WORK/after" | sort)
' >"$work/figures"

rows=$(grep '^rows' "$work/figures" | cut -d' ' -f2)
echo "  the measuring copy logged $rows rows in $seconds s"
awk -v s="$seconds" '
    !/^rows/ {
        split($1, key, "/");
        us = ($4 - $2) / 1000 / s; slices = ($5 - $3) / s;
        name = key[1]; thread = key[3] == key[2] ? "main thread" : "thread " key[3];
        total[name] += us;
        if (us >= 1 || slices >= 0.05)
            printf("  %-16s %-14s %7.1f us a second in %5.2f runs a second (%.0f us a run)\n",
                   name, thread, us, slices, (slices > 0 ? us / slices : 0));
    }
    END {
        printf "  totals a second: measuring %.1f us, idle %.1f us, ping -i 1 %.1f us, bare Qt window %.1f us\n",
               total["measuring"], total["idle"], total["ping"], total["floor_qt_window"];
        if (total["ping"] > 0)
            printf "  against ping -i 1: measuring %.1fx, idle %.1fx, bare Qt window %.1fx\n",
                   total["measuring"] / total["ping"], total["idle"] / total["ping"],
                   total["floor_qt_window"] / total["ping"];
    }' "$work/figures"
echo "  load average at end: $(cut -d' ' -f1-3 /proc/loadavg)"

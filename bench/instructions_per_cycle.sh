#!/usr/bin/env bash
# Instructions a measurement cycle costs the running program, counted by callgrind: the user-space
# instructions of all its threads, the same count for the same program whatever else the machine
# is doing (CPU time on a shared or virtual machine swings by a factor of two between runs). The
# program runs as in bench_running_cost: windowed under Xvfb with openbox and trayer, measuring
# 127.0.0.1 every second in a private network namespace, beside an identical copy that does not
# measure; ours per cycle = (measuring copy - idle copy) / rows logged while counting. Its peers,
# counted the same way in the same run: the C floor program (bench/floor_cycle.c, per cycle) and
# one `ping -c 1 -W 1 127.0.0.1` process (from exec to exit, median of five). Kernel time is not
# in these counts; bench_running_cost measures CPU time with it.
#
#   bench/instructions_per_cycle.sh [program]      as root; program defaults to the build's
#
# Environment: BUILD_DIR (default <repo>/build-bench), BENCH_CG_SECONDS (30, the counted time).
set -euo pipefail

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${BUILD_DIR:-$repo/build-bench}
program=${1:-$build/app/echolotse}
seconds=${BENCH_CG_SECONDS:-30}
floor=$build/bench/floor_cycle

. "$repo/bench/namespace_desktop.sh"
RequireRootAndTools instructions_per_cycle valgrind callgrind_control Xvfb openbox trayer dbus-daemon ping
if [ $# -eq 0 ] || [ ! -x "$floor" ]; then
    cmake --build "$build" --parallel 2 --target echolotse floor_cycle >/dev/null
fi

work=$(mktemp -d /tmp/echolotse-cg.XXXXXX)
trap 'rm -rf "$work"' EXIT; [ -n "${KEEP:-}" ] && trap - EXIT
MakeMeasuringAndIdleCopies "$work" "$program"

echo "== instructions per measurement cycle (callgrind), $seconds s counted =="
if [ $# -eq 0 ]; then
    echo "  program: $program (built from $(git -C "$repo" rev-parse --short HEAD 2>/dev/null || echo '?'))"
else
    echo "  program: $program"
fi
echo "  load average at start: $(cut -d' ' -f1-3 /proc/loadavg)"

# Everything below runs in the namespace; its figures come back on standard output.
REPO=$repo WORK=$work SECONDS_COUNTED=$seconds FLOOR=$floor unshare -n bash -euo pipefail -c '
. "$REPO/bench/namespace_desktop.sh"
StartNamespaceDesktop

counted() { # <name> <command...>: under callgrind, counting only while switched on
    local name=$1
    shift
    valgrind --tool=callgrind --instr-atstart=no --callgrind-out-file="$WORK/$name.cg" "$@" \
        >"$WORK/$name.out" 2>&1 &
    pids+=($!)
    eval "${name}_pid=$!"
}
rows() { # lines of the log files in a folder, headers included
    cat "$1"/*.CSV 2>/dev/null | wc -l
}
counted measuring "$WORK/measuring/echolotse"
counted idle "$WORK/idle/echolotse"
counted floor "$FLOOR" $((SECONDS_COUNTED + 120)) "$WORK/floor.csv"
for _ in $(seq 1200); do
    [ "$(rows "$WORK/measuring")" -ge 6 ] && [ "$(cat "$WORK/floor.csv" 2>/dev/null | wc -l)" -ge 5 ] && break
    sleep 0.1
done
sleep 2
rows0=$(rows "$WORK/measuring")
floor0=$(wc -l <"$WORK/floor.csv")
for pid in $measuring_pid $idle_pid $floor_pid; do callgrind_control -i on $pid >/dev/null 2>&1; done
sleep "$SECONDS_COUNTED"
for pid in $measuring_pid $idle_pid $floor_pid; do callgrind_control -d $pid >/dev/null 2>&1; done
rows1=$(rows "$WORK/measuring")
floor1=$(wc -l <"$WORK/floor.csv")
total() { grep -h "^totals:" "$WORK/$1.cg".*1 | head -n 1 | cut -d" " -f2; }
echo "measuring $(total measuring) idle $(total idle) rows $((rows1 - rows0)) floor $(total floor) floorrows $((floor1 - floor0))"
# valgrind does not run a program with file capabilities: a plain copy of the same ping (root
# needs none; the namespace allows datagram echo sockets anyway).
cp "$(command -v ping)" "$WORK/ping"
for n in 1 2 3 4 5; do
    valgrind --tool=callgrind --callgrind-out-file="$WORK/ping$n.cg" "$WORK/ping" -c 1 -W 1 127.0.0.1 >/dev/null 2>&1
    grep -h "^totals:" "$WORK/ping$n.cg" | cut -d" " -f2
done | sort -n | sed -n 3p | sed "s/^/ping /"
' >"$work/figures"

read -r _ measuring _ idle _ rows _ floorTotal _ floorRows <<<"$(grep '^measuring' "$work/figures")"
ping=$(grep '^ping' "$work/figures" | cut -d' ' -f2)
if [ "${rows:-0}" -le 0 ] || [ "${floorRows:-0}" -le 0 ] || [ -z "$ping" ]; then
    echo "  no figures: rows $rows, floor rows $floorRows (see $work)" >&2
    trap - EXIT
    exit 1
fi
awk -v m="$measuring" -v i="$idle" -v r="$rows" -v f="$floorTotal" -v fr="$floorRows" -v p="$ping" \
    -v s="$seconds" 'BEGIN {
    ours = (m - i) / r; fl = f / fr;
    printf "  measuring copy %d instructions in %d s, idle copy %d: the idle tick %.0f a second\n", m, s, i, i / s;
    printf "  ours per cycle (measuring - idle) / %d rows: %.0f instructions\n", r, ours;
    printf "  floor_cycle: %.0f instructions per cycle over %d cycles\n", fl, fr;
    printf "  ping -c 1 -W 1 127.0.0.1, one process from exec to exit (median of 5): %d instructions\n", p;
    printf "  ratio ping -c 1 / ours: %.1fx; ours / floor: %.2fx\n", p / ours, ours / fl;
}'
echo "  load average at end: $(cut -d' ' -f1-3 /proc/loadavg)"

#!/usr/bin/env bash
# Builds the benchmarks and runs them all, printing their figures. The network benchmarks make
# their own private network namespace (only loopback, nothing leaves the machine): as root, or
# else inside a user namespace (`unshare -r`) where the system allows one. Benchmarks print;
# they never fail because of a figure.
#
#   bench/run.sh                 all of them, in the order of the issue (about 8 minutes)
#   bench/run.sh cycle day       only bench_cycle and bench_day
#   bench/run.sh round_trips     the 30-minute round-trip run (only when asked for by name)
#   bench/instructions_per_cycle.sh  instructions per cycle under callgrind (its own script)
#   bench/cpu_per_thread.sh      CPU and wake-ups per thread beside ping -i 1 (its own script)
#
# Environment: BUILD_DIR (default <repo>/build-bench), BENCH_CYCLES (1000), BENCH_ECHOES (200),
# BENCH_TIMEOUTS (20), BENCH_STARTS (10), BENCH_IDLE_SECONDS (60), BENCH_DAYS (3),
# BENCH_STALL_SECONDS (60), BENCH_STALL_BEFORE_SECONDS (20), BENCH_COST_SECONDS (120, per phase
# of bench_running_cost), BENCH_COST_HIDDEN (1), BENCH_ROUND_TRIP_SECONDS (1800).
set -euo pipefail

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${BUILD_DIR:-$repo/build-bench}
order=(cycle accuracy timeout startup idle day history history_window report stall running_cost)
if [ $# -gt 0 ]; then order=("$@"); fi

runner=()
if [ "$(id -u)" != 0 ]; then
    if unshare -r true 2>/dev/null; then
        runner=(unshare -r)
    else
        echo "note: neither root nor a user namespace; the network benchmarks will be skipped" >&2
    fi
fi
# The peer of the echo figures: the system's own ping from iputils.
if [ "$(id -u)" = 0 ] && ! dpkg-query -W -f='${Status}' iputils-ping 2>/dev/null | grep -q 'ok installed'; then
    echo "installing iputils-ping (the peer of the echo figures)" >&2
    apt-get install -y --no-install-recommends iputils-ping >/dev/null ||
        { apt-get update >/dev/null && apt-get install -y --no-install-recommends iputils-ping >/dev/null; }
fi
for tool in Xvfb openbox trayer xdotool xprop; do
    command -v "$tool" >/dev/null ||
        echo "note: $tool is missing; bench_idle, bench_running_cost and bench_round_trips will not run" >&2
done

if [ ! -f "$build/CMakeCache.txt" ]; then
    cmake -S "$repo" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DECHOLOTSE_BENCH=ON >/dev/null
fi
targets=(echolotse harness_startup harness_redraw)
for name in "${order[@]}"; do targets+=("bench_$name"); done
cmake --build "$build" --parallel 2 --target "${targets[@]}" >/dev/null

echo "Echolotse benchmarks, $(date -u '+%Y-%m-%d %H:%M UTC'), commit $(git -C "$repo" rev-parse --short HEAD 2>/dev/null || echo unknown)"
echo "machine: $(nproc) cores, $(uname -sr), load average $(cut -d' ' -f1-3 /proc/loadavg), build $(grep -m1 CMAKE_BUILD_TYPE: "$build/CMakeCache.txt" | cut -d= -f2)"
ping -V | head -n 1
echo
for name in "${order[@]}"; do
    program=$build/bench/bench_$name
    if [ ! -x "$program" ]; then
        echo "bench_$name: no such benchmark" >&2
        continue
    fi
    # A benchmark that breaks is reported, and the others still run.
    "${runner[@]}" "$program" 2> >(grep -v 'XDG_RUNTIME_DIR' >&2) || echo "bench_$name ended with status $?"
    echo
done

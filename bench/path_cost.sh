#!/usr/bin/env bash
# What the path trace costs in CPU per round, beside mtr probing the same lab host at the same
# 1 s interval in the same seconds (tests/path/lab.sh: client – r1 – r2 – r3 – host). Prints
# figures, never fails a run.
#
#   1. the tracer alone: tests' path_lab_tracer beside `mtr -i 1`, each run twice at once, for 3
#      and for 3 + N rounds; the difference of their whole CPU (user + system, mtr's helper and
#      the namespace's exec included) divided by N is the cost of a round without start-up;
#   2. the running program: two copies of echolotse --headless against the host, PathTrace=1
#      and PathTrace=0, their CPU (/proc/PID/stat utime + stime) over the same S seconds after a
#      warm-up, the difference per round, beside mtr over those seconds. Left out (n/a) when
#      the program does not trace the path (no path day file appears).
# Also the machine's load average before and after, as other work skews every figure.
#
#   bench/path_cost.sh [echolotse] [path_lab_tracer]     as root; default: the build's
# Environment: BUILD_DIR (default <repo>/build), PATH_COST_ROUNDS (60).
set -uo pipefail
repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${BUILD_DIR:-$repo/build}
program=${1:-$build/app/echolotse}
[ -x "$program" ] || program=$(find "$build" -maxdepth 3 -name echolotse -type f -perm -u+x | head -n 1)
tracer=${2:-$build/tests/path_lab_tracer}
rounds=${PATH_COST_ROUNDS:-60}
ticks=$(getconf CLK_TCK)

# shellcheck source=../tests/path/lab.sh
source "$repo/tests/path/lab.sh"
lab_need_root
work=$(mktemp -d)
trap 'lab_end_started; rm -rf "$work"' EXIT
lab_setup
host=$LAB_HOP4

# Runs the command and prints the CPU ms it and its children used (user + system).
cpu_ms_of() {
    python3 -c '
import resource, subprocess, sys
subprocess.run(sys.argv[1:], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
usage = resource.getrusage(resource.RUSAGE_CHILDREN)
print(round((usage.ru_utime + usage.ru_stime) * 1000, 1))' "$@"
}
# A process's CPU so far in ms, from /proc/PID/stat (utime + stime).
proc_cpu_ms() { awk -v ticks="$ticks" '{ print ($14 + $15) * 1000 / ticks }' "/proc/$1/stat"; }
per_round() { python3 -c "print(f'{$1 / $2:.3f}')"; }

echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg)"

# CPU ms per round without start-up: the command for 3 rounds and for 3 + N rounds at once,
# the difference of their CPU over N. "{}" in the command stands for the number of rounds.
short_rounds=3
steady_per_round() {
    local short long figures
    figures=$(mktemp -d "$work/steady.XXXXXX")
    cpu_ms_of "${@//\{\}/$short_rounds}" >"$figures/short" &
    short=$!
    cpu_ms_of "${@//\{\}/$((short_rounds + rounds))}" >"$figures/long" &
    long=$!
    wait "$short" "$long"
    python3 -c "print(f'{($(cat "$figures/long") - $(cat "$figures/short")) / $rounds:.3f}')"
}
in_client() { echo ip netns exec "$(lab_ns client)"; }

# 1. The tracer beside mtr, the same rounds in the same seconds.
if [ -x "$tracer" ]; then
    steady_per_round $(in_client) "$tracer" "$host" "{}" >"$work/ours-round" &
    ours=$!
    steady_per_round $(in_client) mtr -n -r -c "{}" -i 1 -a 10.99.1.3 "$host" >"$work/mtr-round" &
    theirs=$!
    wait "$ours" "$theirs"
    echo "tracer alone, $rounds rounds at 1 s to a host 4 hops away (start-up left out):"
    echo "  path_lab_tracer  $(cat "$work/ours-round") ms CPU per round"
    echo "  mtr              $(cat "$work/mtr-round") ms CPU per round"
else
    echo "tracer alone: n/a (no $tracer; build the target path_lab_tracer)"
fi

# 2. The running program, path on minus path off, beside mtr.
start_copy() {
    local name=$1 path=$2
    local folder="$work/$name"
    mkdir -p "$folder/home"
    cp "$program" "$folder/echolotse"
    printf '[Options]\r\nInterval=0\r\nServer=%s\r\nPathTrace=%s\r\n' "$host" "$path" \
        >"$folder/Echolotse.ini"
    (cd "$folder" && exec env -u DISPLAY -u WAYLAND_DISPLAY -u DBUS_SESSION_BUS_ADDRESS \
        HOME="$folder/home" ip netns exec "$(lab_ns client)" "$folder/echolotse" --headless \
        >"$folder/stdout.txt" 2>&1) &
    started_pid=$!
    LAB_PIDS+=("$started_pid")
}
if [ -n "$program" ] && [ -x "$program" ]; then
    start_copy path-on 1
    on=$started_pid
    start_copy path-off 0
    off=$started_pid
    sleep 5 # warm-up: start-up and the first lookups stay out of the figures
    if ls "$work/path-on/"*STRECKE.CSV >/dev/null 2>&1 || grep -q 'Hop' "$work/path-on/stdout.txt"; then
        traced=1
    else
        traced=0
    fi
    on_before=$(proc_cpu_ms "$on")
    off_before=$(proc_cpu_ms "$off")
    mtr_round=$(steady_per_round $(in_client) mtr -n -r -c "{}" -i 1 -a 10.99.1.3 "$host")
    on_ms=$(python3 -c "print($(proc_cpu_ms "$on") - $on_before)")
    off_ms=$(python3 -c "print($(proc_cpu_ms "$off") - $off_before)")
    ls "$work/path-on/"*STRECKE.CSV >/dev/null 2>&1 && traced=1
    echo "running program, $rounds s at 1 s, beside mtr in the same seconds:"
    if [ "$traced" = 1 ]; then
        echo "  PathTrace=1      $on_ms ms CPU, $(per_round "$on_ms" "$rounds") ms per round"
        echo "  PathTrace=0      $off_ms ms CPU, $(per_round "$off_ms" "$rounds") ms per round"
        echo "  path's share     $(per_round "$(python3 -c "print($on_ms - $off_ms)")" "$rounds") ms per round"
    else
        echo "  n/a: the program wrote no path day file (no path wiring in this build)"
        echo "  PathTrace=0      $off_ms ms CPU, $(per_round "$off_ms" "$rounds") ms per round (main measurement only)"
    fi
    echo "  mtr              $mtr_round ms per round (start-up left out)"
else
    echo "running program: n/a (no echolotse in $build)"
fi
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
exit 0

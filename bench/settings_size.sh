#!/usr/bin/env bash
# What a big settings file costs the running program: peak memory (VmHWM) and the time from
# start to the first row in the log, for a small settings file (the floor), 1 MB of line
# feeds and 0.9 MB of key=value lines (the program reads at most 1 MiB), each inside the
# "Options" section before the program's own keys. The program runs on Qt's offscreen platform in a private network namespace (root)
# and measures 127.0.0.1 at once (PingOnStartup=1, interval 1 s).
#
#   bench/settings_size.sh [program ...]     default: $BUILD_DIR/app/echolotse
#
# Give two programs (an older build first) to compare them in one run. Prints; never fails
# because of a figure.
set -euo pipefail

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${BUILD_DIR:-$repo/build}
programs=("$@")
if [ ${#programs[@]} -eq 0 ]; then programs=("$build/app/echolotse"); fi
runs=${BENCH_SETTINGS_RUNS:-3}
if [ "$(id -u)" != 0 ]; then
    echo "settings_size: needs root for its private network namespace" >&2
    exit 0
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
head='[Options]\r\n'
tail='Interval=0\r\nServer=127.0.0.1\r\nPingOnStartup=1\r\n'
printf "$head$tail" >"$work/small.ini"
{ printf "$head"; printf '%1048000s' '' | tr ' ' '\n'; printf "$tail"; } >"$work/lf.ini"
{
    printf "$head"
    # 0.9 MB of distinct key=value lines of 21 bytes each (CR LF included).
    seq -w 0 45000 | sed 's/.*/Key&=Value&\r/'
    printf "$tail"
} >"$work/kv.ini"

# One start: prints "<ms to the first row> <peak kB>" or "- -" when no row came within 600 s.
measure() {
    local program=$1 ini=$2 dir
    dir=$(mktemp -d -p "$work")
    cp "$program" "$dir/echolotse"
    cp "$ini" "$dir/Echolotse.ini"
    mkdir -p "$dir/home" "$dir/run"
    chmod 700 "$dir/run"
    local start=$(date +%s%N)
    HOME=$dir/home XDG_CONFIG_HOME=$dir/home/.config XDG_RUNTIME_DIR=$dir/run \
        QT_QPA_PLATFORM=offscreen DBUS_SESSION_BUS_ADDRESS=disabled: \
        unshare -n sh -c 'ip link set lo up && sysctl -qw net.ipv4.ping_group_range="0 2147483647" && exec "$0"' \
        "$dir/echolotse" >/dev/null 2>&1 &
    local pid=$! ms=- peak=-
    while [ $(($(date +%s%N) - start)) -lt 600000000000 ]; do
        local log=("$dir"/127.0.0.1@*.CSV)
        if [ -f "${log[0]}" ] && [ "$(grep -c , "${log[0]}")" -ge 2 ]; then
            ms=$((($(date +%s%N) - start) / 1000000))
            peak=$(sed -n 's/^VmHWM:[[:space:]]*\([0-9]*\) kB/\1/p' "/proc/$pid/status")
            break
        fi
        sleep 0.01
    done
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    rm -rf "$dir"
    echo "$ms $peak"
}

echo "settings file size, $(date -u '+%Y-%m-%d %H:%M UTC'), $(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg)"
echo "median of $runs starts; time from start to the first log row, peak resident memory (VmHWM)"
for program in "${programs[@]}"; do
    echo "program: $program ($(stat -c %y "$program" | cut -d. -f1))"
    for kind in small lf kv; do
        size=$(stat -c %s "$work/$kind.ini")
        times=() peaks=()
        for _ in $(seq "$runs"); do
            read -r ms peak < <(measure "$program" "$work/$kind.ini")
            times+=("$ms") peaks+=("$peak")
        done
        t=$(printf '%s\n' "${times[@]}" | sort -n | sed -n "$(((runs + 1) / 2))p")
        p=$(printf '%s\n' "${peaks[@]}" | sort -n | sed -n "$(((runs + 1) / 2))p")
        case $kind in
        small) label="small file (floor)" ;;
        lf) label="1 MB of line feeds" ;;
        kv) label="0.9 MB of key=value lines" ;;
        esac
        printf '  %-26s %9s bytes: first row after %6s ms, peak %7s kB  (runs: %s)\n' \
            "$label" "$size" "$t" "$p" "${times[*]}"
    done
done

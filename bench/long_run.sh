#!/usr/bin/env bash
# Long run: the whole program measures 127.0.0.1 every second for a while (10 minutes by
# default) under Xvfb with openbox and trayer, in a private network namespace, from a temp copy
# of its folder, as the whole-program tests run it. Prints the rows written, the longest gap
# between rows, and resident memory at the start and the end. Not part of CI; it never fails
# because of a figure (only when the program cannot be run or ends by itself).
#
#   bench/long_run.sh                      10 minutes
#   LONG_RUN_SECONDS=120 bench/long_run.sh a shorter run
#
# Environment: BUILD_DIR (default <repo>/build-bench), LONG_RUN_SECONDS (600). Needs root.
set -euo pipefail

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${BUILD_DIR:-$repo/build-bench}
seconds=${LONG_RUN_SECONDS:-600}

if [ ! -f "$build/CMakeCache.txt" ]; then
    cmake -S "$repo" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build "$build" --parallel 2 --target echolotse e2e_window_shot >/dev/null

export ECHOLOTSE_BIN=$build/app/echolotse E2E_SHOT=$build/tests/e2e_window_shot
export E2E_ARTIFACTS=${E2E_ARTIFACTS:-$build/long-run-artifacts}
E2E_DIR=$repo/tests/e2e
E2E_CASE=long_run
# shellcheck source=../tests/e2e/lib.sh
source "$E2E_DIR/lib.sh"
# shellcheck source=../tests/e2e/cases.sh
source "$E2E_DIR/cases.sh"

# MiB <KiB>: the amount in MiB with one decimal, "n/a" for nothing.
MiB() { [ -n "$1" ] && echo "$(($1 / 1024)).$(($1 % 1024 * 10 / 1024)) MiB" || echo n/a; }

# RssKiB <pid>: resident memory of the process in KiB.
RssKiB() { sed -n 's/^VmRSS:[[:space:]]*\([0-9]*\) kB/\1/p' "/proc/$1/status"; }

BeginCase long_run
RequireTools
StartDesktop
StartWith "$kLoopbackSettings"
log=$(LogPath 127.0.0.1)
WaitFor 20 "the first row in the day's log file" LogHasRows "$log" 1
startedNs=$(NowNs)
rssFirst=$(RssKiB "$E2E_PROGRAM_PID")
rssMinute=""
rssMax=$rssFirst
# One look a second: the program must stay alive and its memory is sampled.
for ((i = 1; i <= seconds; i++)); do
    sleep 1
    Alive "$E2E_PROGRAM_PID" || Fail "the program ended after ${i}s of the long run"
    rss=$(RssKiB "$E2E_PROGRAM_PID")
    ((rss > rssMax)) && rssMax=$rss
    ((i == 60)) && rssMinute=$rss
done
rssEnd=$(RssKiB "$E2E_PROGRAM_PID")
elapsed=$((($(NowNs) - startedNs) / 1000000000))
CheckLog "$log" '^(0|1)$'
QuitByButton

rows=$(RowCount "$log")
read -r longestGap gapAt gapsOver2 < <(LogSeconds "$log" | awk '
    NR > 1 { gap = $1 - prev; if (gap > longest) { longest = gap; at = prev } if (gap > 2) over++ }
    { prev = $1 } END { print longest + 0, at + 0, over + 0 }')
maxMs=$(LogValues "$log" | sort -n | tail -n 1)

echo "Echolotse long run, $(date -u '+%Y-%m-%d %H:%M UTC'), commit $(git -C "$repo" rev-parse --short HEAD 2>/dev/null || echo unknown)"
echo "machine: $(nproc) cores, load average $(cut -d' ' -f1-3 /proc/loadavg), build $(grep -m1 CMAKE_BUILD_TYPE: "$build/CMakeCache.txt" | cut -d= -f2)"
echo "target 127.0.0.1, interval 1 s, observed ${elapsed} s after the first row"
echo "rows written:           $rows (expected about $((elapsed + 1)))"
echo "longest gap between rows: ${longestGap} s (after second $gapAt of the day); gaps over 2 s: $gapsOver2"
echo "largest round trip:     ${maxMs} ms"
echo "resident memory:        first row $(MiB "$rssFirst"), after 1 min $(MiB "$rssMinute")," \
    "end $(MiB "$rssEnd"), peak $(MiB "$rssMax")"
echo "memory growth:          $((rssEnd - rssFirst)) KiB first row to end${rssMinute:+, $((rssEnd - rssMinute)) KiB after the first minute to end}"

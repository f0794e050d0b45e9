#!/usr/bin/env bash
# The program without a window tracing the path in the path lab (lab.sh), as a user runs it
# with PathTrace=1: the built program copied into a temp folder with its Echolotse.ini, started
# --headless in the lab's client against the lab's host, every 5th request lost at r2 and r1's
# time-exceeded limited, mtr beside it in the same lab and minutes. Checks the path day file
# (header, CR LF, hop addresses, losses), the per-hop metrics, and the verdict on standard
# output: the loss begins at hop 2 and the limited hop 1 is not blamed.
#
#   run_headless_lab.sh <program>
# Skips (77) when the program has no path wiring (PATH_WIRING=1 says it has; CMake sets it),
# and without root unless ECHOLOTSE_REQUIRE_NETNS=1.
set -euo pipefail
HERE=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
program=$(realpath "$1")
if [ "${PATH_WIRING:-0}" != 1 ]; then
    echo "path lab headless: skipped, headless path wiring not built"
    exit 77
fi
# shellcheck source=lab.sh
source "$HERE/lab.sh"
lab_need_root

work=$(mktemp -d)
cleanup() {
    lab_end_started
    if [ -n "${ARTIFACTS:-}" ]; then
        mkdir -p "$ARTIFACTS" && cp -r "$work" "$ARTIFACTS/path-lab-headless" 2>/dev/null || true
    fi
    rm -rf "$work"
}
trap cleanup EXIT
lab_setup
fail() { lab_fail "path lab headless: $*" "$work"/*.txt "$folder"/*STRECKE.CSV; }

host=$LAB_HOP4
port=9917
folder="$work/Echolotse"
mkdir -p "$folder" "$work/home"
cp "$program" "$folder/echolotse"
printf '[Options]\r\nInterval=0\r\nServer=%s\r\nMetricsPort=%s\r\nPathTrace=1\r\n' "$host" "$port" \
    >"$folder/Echolotse.ini"
path_file() { echo "$folder/$host@$(date +%Y.%m.%d)-STRECKE.CSV"; }

lab_loss r2 5 even
lab_rate_limit r1 30/minute

(cd "$work" && exec env -u DISPLAY -u WAYLAND_DISPLAY -u DBUS_SESSION_BUS_ADDRESS \
    -u XDG_RUNTIME_DIR HOME="$work/home" ip netns exec "$(lab_ns client)" "$folder/echolotse" \
    --headless >"$work/stdout.txt" 2>"$work/stderr.txt") &
program_pid=$!
LAB_PIDS+=("$program_pid")
mtr_rounds=40
lab_client mtr -n -j -c "$mtr_rounds" -i 1 -a 10.99.1.3 "$host" >"$work/mtr.json" &
mtr_pid=$!
LAB_PIDS+=("$mtr_pid")

# The day file's rows: "hop address sent lost" summed over every row so far (the address of
# the latest row in which the hop answered).
hop_sums() {
    [ -f "$(path_file)" ] || return 0
    tail -n +2 "$(path_file)" | tr -d '\r' | awk -F, '
        { sent[$3] += $5; lost[$3] += $6; if ($4 != "???" && $4 != "") address[$3] = $4 }
        END { for (hop in sent) print hop, address[hop], sent[hop], lost[hop] }' | sort -n
}
enough_rows() { [ "$(hop_sums | awk '$1 == 4 { print $3 }')" -ge 20 ] 2>/dev/null; }
lab_wait_for 150 enough_rows || fail "no 20 requests to hop 4 recorded in $(path_file)"
wait "$mtr_pid" || fail "mtr ended with $?"

# The day file: header, CR LF, whole rows, the lab's addresses hop by hop.
file=$(path_file)
[ "$(head -n 1 "$file")" = $'Time,TimeInSec,Hop,Address,Sent,Lost,MinMs,MedianMs,MaxMs\r' ] ||
    fail "the path file's header: $(head -n 1 "$file" | od -c | head -3)"
if tail -n +2 "$file" | grep -v $'^[^,]*,[0-9]*,[0-9]*,[^,]*,[0-9]*,[0-9]*,[0-9.]*,[0-9.]*,[0-9.]*\r$' | grep -q .; then
    fail "the path file holds a line that is not a whole row"
fi
hop_sums >"$work/hops.txt"
expect_address() {
    local got
    got=$(awk -v hop="$1" '$1 == hop { print $2 }' "$work/hops.txt")
    [ "$got" = "$2" ] || fail "hop $1 recorded as \"$got\" instead of $2"
}
expect_address 1 "$LAB_HOP1"
expect_address 2 "$LAB_HOP2"
expect_address 3 "$LAB_HOP3"
expect_address 4 "$LAB_HOP4"
[ -z "$(awk '$1 > 4' "$work/hops.txt")" ] || fail "hops recorded beyond the host"
read -r _ _ sent lost <<<"$(awk '$1 == 4' "$work/hops.txt")"
ours_loss=$((lost * 100 / sent))
[ "$ours_loss" -ge 10 ] && [ "$ours_loss" -le 30 ] || fail "loss at the host $ours_loss % (lab: 20 %)"
read -r _ _ sent lost <<<"$(awk '$1 == 1' "$work/hops.txt")"
[ "$lost" -gt 0 ] || fail "the limited hop 1 lost nothing"

# Beside mtr: the same hops, the same loss at the host within a few points.
python3 -c '
import json, sys
for hub in json.load(open(sys.argv[1]))["report"]["hubs"]:
    print(hub["count"], hub["host"], hub["Loss%"], hub["Snt"])' "$work/mtr.json" >"$work/mtr.txt"
for hop in 1 2 3 4; do
    theirs=$(awk -v hop="$hop" '$1 == hop { print $2 }' "$work/mtr.txt")
    expect_address "$hop" "$theirs"
done
theirs_loss=$(awk '$1 == 4 { print $3 }' "$work/mtr.txt")
python3 -c "import sys; sys.exit(abs($ours_loss - $theirs_loss) > 10)" ||
    fail "loss at the host: ours $ours_loss %, mtr $theirs_loss %"

# The metrics: every hop with its address, requests sent and lost, round trips.
lab_client curl -sf "http://127.0.0.1:$port/metrics" >"$work/metrics.txt" || fail "no metrics page"
metric() {
    awk -v name="$1" -v labels="{host=\"$host\",hop=\"$2\",address=\"$3\"}" \
        '$1 == name labels { print $2 }' "$work/metrics.txt"
}
for hop in 1 2 3 4; do
    address_var="LAB_HOP$hop"
    sent=$(metric echolotse_hop_sent_total "$hop" "${!address_var}")
    [ -n "$sent" ] && [ "${sent%.*}" -gt 0 ] || fail "no echolotse_hop_sent_total for hop $hop"
    [ -n "$(metric echolotse_hop_lost_total "$hop" "${!address_var}")" ] ||
        fail "no echolotse_hop_lost_total for hop $hop"
    grep -q "^echolotse_hop_round_trip_seconds[_a-z]*{host=\"$host\",hop=\"$hop\",address=\"${!address_var}\"" \
        "$work/metrics.txt" || fail "no echolotse_hop_round_trip_seconds for hop $hop"
done
lost=$(metric echolotse_hop_lost_total 4 "$LAB_HOP4")
[ "${lost%.*}" -gt 0 ] || fail "the host's loss is not in the metrics"

# The verdict: the loss begins at hop 2 (r2) and reaches the host; the limited hop 1 is not
# blamed.
lab_wait_for 30 grep -q 'Verlust ab Hop 2 ' "$work/stdout.txt" || fail "no verdict \"Verlust ab Hop 2\""
# The verdict starts the line's text (after the time stamp, the program's or the host's
# prefix) and names r2 by its address or its name from the lab's /etc/hosts.
grep -qE '(^|[0-9] |: )Verlust ab Hop 2 \((10\.99\.2\.2|r2\.strecke\.test)' "$work/stdout.txt" ||
    fail "the verdict line does not start with \"Verlust ab Hop 2 (10.99.2.2)\""
! grep -q 'Verlust ab Hop 1 ' "$work/stdout.txt" || fail "the limited hop 1 was blamed"

kill -TERM "$program_pid"
wait "$program_pid" || fail "SIGTERM gave exit status $?"
echo "path lab headless: loss at the host ours $ours_loss %, mtr $theirs_loss %; passed"

#!/usr/bin/env bash
# Whole-program test of the program without a window: the built program copied into a temp
# folder, started with no display, no session bus and no tray, in a private network and mount
# namespace where only loopback exists. Needs root; skips (77) without it unless
# ECHOLOTSE_REQUIRE_NETNS=1.
#
#   run_headless.sh <program> <case>     cases: run, sick_resolver, prometheus, hostile,
#                                        lossy_line, lossy_from_start, pipes, signals,
#                                        settings_at_name, long_path, xdg_links, web, secured,
#                                        access_settings, confined
set -euo pipefail
HERE=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
program=$(realpath "$1")
case_name=$2

if [ -z "${HEADLESS_INSIDE_NAMESPACE:-}" ]; then
    if [ "$(id -u)" != 0 ] || ! unshare -n -m true 2>/dev/null; then
        if [ "${ECHOLOTSE_REQUIRE_NETNS:-0}" = 1 ]; then
            echo "headless: no network namespace (root needed)" >&2
            exit 1
        fi
        echo "headless: skipped, no network namespace (root needed)"
        exit 77
    fi
    exec env HEADLESS_INSIDE_NAMESPACE=1 unshare -n -m -- bash "$0" "$@"
fi

ip link set lo up
sysctl -qw net.ipv4.ping_group_range="0 2147483647"
resolver=$(mktemp)
printf 'nameserver 127.0.0.1\n' >"$resolver"
mount --bind "$resolver" /etc/resolv.conf

work=$(mktemp -d)
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill -KILL "$pid" 2>/dev/null || true; done
    wait 2>/dev/null || true
    if [ -n "${ARTIFACTS:-}" ]; then
        mkdir -p "$ARTIFACTS" && cp -r "$work" "$ARTIFACTS/headless-$case_name" 2>/dev/null || true
    fi
    rm -rf "$work" "$resolver"
}
trap cleanup EXIT

fail() {
    echo "headless $case_name: $*" >&2
    if [ -s "$work/stderr.txt" ]; then
        echo "the program's standard error (last lines):" >&2
        tail -n 30 "$work/stderr.txt" >&2
    fi
    exit 1
}
# Waits up to $1 seconds for the command after it to succeed.
wait_for() {
    local seconds=$1
    shift
    local end=$((SECONDS + seconds))
    until "$@"; do
        [ $SECONDS -lt $end ] || return 1
        sleep 0.1
    done
}

folder="$work/Echolotse"
mkdir -p "$folder" "$work/home"
cp "$program" "$folder/echolotse"
today=$(date +%Y.%m.%d)
log_of() { echo "$folder/$(echo "$1" | tr '[:lower:]' '[:upper:]')@$today-PINGPROTOKOLL.CSV"; }
rows_in() { [ -f "$1" ] && grep -c $'^[^,]*,[0-9]*,[0-9]*,[0-9]*\r$' "$1" || echo 0; }
settings() { printf '[Options]\r\n%s' "$1" >"$folder/Echolotse.ini"; }
free_port() { /usr/bin/python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'; }

start_program() {
    (cd "$work" && exec env -u DISPLAY -u WAYLAND_DISPLAY -u DBUS_SESSION_BUS_ADDRESS \
        -u XDG_RUNTIME_DIR HOME="$work/home" "$folder/echolotse" --headless \
        >"$work/stdout.txt" 2>"$work/stderr.txt") &
    program_pid=$!
    pids+=("$program_pid")
}
stop_program() {
    local status=0 started ended limit=$((${SANITIZED:-0} == 1 ? 3000 : 1000))
    started=$(date +%s%N)
    kill -TERM "$program_pid"
    wait "$program_pid" || status=$?
    ended=$(date +%s%N)
    [ "$status" = 0 ] || fail "SIGTERM gave exit status $status"
    echo "ended $(((ended - started) / 1000000)) ms after SIGTERM"
    [ $(((ended - started) / 1000000)) -le $limit ] || fail "took longer than $limit ms to end"
}
whole_rows_only() {
    local file
    for file in "$folder"/*.CSV; do
        [ "$(head -n 1 "$file")" = $'Time,TimeInSec,IntervalInSec,PingInMilliSec\r' ] || fail "$file: no header"
        if tail -n +2 "$file" | grep -v $'^[^,]*,[0-9]*,[0-9]*,[0-9]*\r$' | grep -q .; then
            fail "$file holds a line that is not a whole row"
        fi
        [ -z "$(tail -c 2 "$file" | tr -d '\r\n')" ] || fail "$file ends in a half row"
    done
}

case $case_name in
run)
    settings $'Interval=0\r\nServer=127.0.0.1\r\nPingOnStartup=0\r\n'
    start_program
    wait_for 20 bash -c "[ \$(grep -cE '^[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2} \[127\.0\.0\.1\] = [0-9]+ ms$' '$work/stdout.txt') -ge 3 ]" \
        || fail "no three status lines: $(cat "$work/stdout.txt" "$work/stderr.txt")"
    wait_for 10 bash -c "[ \$(grep -c . '$(log_of 127.0.0.1)') -ge 4 ]" || fail "no three log rows"

    # A second start in the same folder is refused with a message and a non-zero status.
    status=0
    env -u DISPLAY HOME="$work/home" "$folder/echolotse" --headless >"$work/second.txt" 2>&1 || status=$?
    [ "$status" != 0 ] || fail "a second start ran"
    grep -q "läuft in diesem Ordner schon" "$work/second.txt" || fail "second start said: $(cat "$work/second.txt")"

    # SIGHUP reads the settings again: the new host is measured and logged under its name.
    settings $'Interval=0\r\nServer=localhost\r\n'
    kill -HUP "$program_pid"
    wait_for 10 bash -c "[ \$(grep -c . '$(log_of localhost)' 2>/dev/null || echo 0) -ge 3 ]" \
        || fail "the host from the re-read settings was not measured"
    kill -0 "$program_pid" || fail "SIGHUP ended the program"

    stop_program
    whole_rows_only
    leftovers=$(cd "$folder" && ls -A | grep -vE '^(echolotse|Echolotse\.ini|.*-PINGPROTOKOLL\.CSV)$' || true)
    [ -z "$leftovers" ] || fail "left behind: $leftovers"
    ;;
sick_resolver)
    # A name server that never answers: the lookup hangs, and SIGTERM still ends the program at
    # once (the lookup waits on a thread of its own); no row is written for a hanging lookup.
    /usr/bin/python3 "$HERE/../e2e/silent_name_server.py" "$work/queries" &
    pids+=($!)
    wait_for 10 test -s "$work/queries" || fail "the silent name server did not start"
    settings $'Interval=0\r\nServer=nowhere.invalid\r\n'
    start_program
    wait_for 20 bash -c "[ \$(cat '$work/queries') -ge 1 ]" || fail "no lookup reached the name server"
    stop_program
    ! ls "$folder"/*.CSV >/dev/null 2>&1 || fail "a row was written for a lookup that never ended"
    ;;
prometheus)
    port=$(free_port)
    settings $'Interval=0\r\nServer=127.0.0.1\r\nMetricsPort='"$port"$'\r\n'
    start_program
    wait_for 20 bash -c "curl -sf http://127.0.0.1:$port/metrics | grep -q 'echolotse_measurements_total{host=\"127.0.0.1\"}'" \
        || fail "no metrics page: $(cat "$work/stderr.txt")"
    curl -sf "http://127.0.0.1:$port/metrics" >"$work/metrics.txt"
    promtool check metrics <"$work/metrics.txt" || fail "promtool refused the page"
    curl -sf -H 'Accept: application/openmetrics-text; version=1.0.0' "http://127.0.0.1:$port/metrics" >"$work/openmetrics.txt"
    [ "$(tail -n 1 "$work/openmetrics.txt")" = "# EOF" ] || fail "OpenMetrics page does not end in # EOF"
    [ "$(curl -s -o /dev/null -w '%{http_code}' "http://127.0.0.1:$port/nichts")" = 404 ] || fail "/nichts is not 404"
    [ "$(curl -s -o /dev/null -w '%{http_code}' -X POST "http://127.0.0.1:$port/metrics")" = 405 ] || fail "POST is not 405"

    prom_port=$(free_port)
    cat >"$work/prometheus.yml" <<YML
global:
  scrape_interval: 1s
  evaluation_interval: 1s
scrape_configs:
  - job_name: echolotse
    static_configs:
      - targets: ['127.0.0.1:$port']
YML
    promtool check config "$work/prometheus.yml" >/dev/null
    prometheus --config.file="$work/prometheus.yml" --storage.tsdb.path="$work/tsdb" \
        --web.listen-address="127.0.0.1:$prom_port" >"$work/prometheus.log" 2>&1 &
    pids+=($!)
    query() { curl -sf "http://127.0.0.1:$prom_port/api/v1/query" --data-urlencode "query=$1"; }
    wait_for 60 bash -c "$(declare -f query); prom_port=$prom_port; query 'count_over_time(echolotse_host_reachable{host=\"127.0.0.1\"}[5m]) >= 2' | grep -q '\"result\":\[{'" \
        || fail "Prometheus did not scrape twice: $(tail -n 5 "$work/prometheus.log")"
    query 'echolotse_host_reachable{host="127.0.0.1"}' | tee "$work/up.json" | grep -q '"value":\[[0-9.]*,"1"\]' \
        || fail "up figure: $(cat "$work/up.json")"
    query 'echolotse_last_round_trip_seconds{host="127.0.0.1"}' | tee "$work/rtt.json" | grep -q '"value":\[[0-9.]*,"0' \
        || fail "round trip: $(cat "$work/rtt.json")"
    query 'echolotse_round_trip_seconds_count{host="127.0.0.1"}' | grep -q '"result":\[{' || fail "no histogram"
    stop_program
    ;;
hostile)
    port=$(free_port)
    settings $'Interval=0\r\nServer=127.0.0.1\r\nMetricsPort='"$port"$'\r\n'
    start_program
    wait_for 20 bash -c "curl -sf http://127.0.0.1:$port/metrics >/dev/null" || fail "no metrics page"
    rows_before=$(rows_in "$(log_of 127.0.0.1)")
    rss_before=$(awk '/VmRSS/ {print $2}' "/proc/$program_pid/status")
    started=$SECONDS
    /usr/bin/python3 "$HERE/hostile_clients.py" "$port" || fail "the page stopped answering"
    sleep_until=$((SECONDS + 3))
    while [ $SECONDS -lt $sleep_until ]; do sleep 0.2; done
    elapsed=$((SECONDS - started))
    rows_after=$(rows_in "$(log_of 127.0.0.1)")
    echo "rows during the attack: $((rows_after - rows_before)) in $elapsed s"
    [ $((rows_after - rows_before)) -ge $((elapsed - 2)) ] || fail "measuring fell behind during the attack"
    rss=$(awk '/VmRSS/ {print $2}' "/proc/$program_pid/status")
    echo "resident memory: $rss_before kB before the attack, $rss kB after"
    # 64 connections of at most 16 KiB each: a few MB. A sanitizer build keeps freed memory in
    # its quarantine, so there the bound is its quarantine's size.
    bound=$((${SANITIZED:-0} == 1 ? 300000 : 40000))
    [ $((rss - rss_before)) -lt $bound ] || fail "memory grew by $((rss - rss_before)) kB"
    stop_program
    whole_rows_only
    ;;
lossy_line)
    # A lossy line under the running program: replies dropped by the namespace's nftables in the
    # input hook, so that the echoes time out. First every other reply (runs of one, the loss is
    # known), then 40 % at random (runs of three and more come by chance), then none at all (the
    # host stops answering), then all again. One status line per change of state, nothing
    # between: "schlecht" once, "antwortet nicht" once only for the dead stretch, its return
    # once, "wieder gut" once; the metrics say the same states.
    command -v nft >/dev/null || fail "no nft (scripts/install-deps.sh test)"
    port=$(free_port)
    settings $'Interval=0\r\nServer=127.0.0.1\r\nMetricsPort='"$port"$'\r\nLossWindowMinutes=0.25\r\nLossMinSamples=15\r\n'
    log=$(log_of 127.0.0.1)
    page() { curl -sf "http://127.0.0.1:$port/metrics"; }
    metric() { page | sed -n "s/^$1 //p"; }
    state_is() { [ "$(metric "echolotse_state{host=\"127.0.0.1\",state=\"$1\"}")" = 1 ]; }
    lines_with() { grep -cF -- "$1" "$work/stdout.txt" || true; }
    said() { grep -qF -- "$1" "$work/stdout.txt"; }
    rows_at_least() { [ "$(rows_in "$log")" -ge "$1" ]; }
    # drop_replies <nft match|all|none>: which echo replies the input hook drops from now on.
    drop_replies() {
        nft flush chain inet lossy input
        case $1 in
        none) ;;
        all) nft add rule inet lossy input icmp type echo-reply drop ;;
        *) nft add rule inet lossy input icmp type echo-reply $1 drop ;;
        esac
    }
    # The runs of three or more failures in the log's values from row $1 on.
    runs_of_three() {
        tail -n +$(($1 + 2)) "$log" | tr -d '\r' | cut -d, -f4 |
            awk '$1 == 1000 { run++; next } { if (run >= 3) n++; run = 0 } END { if (run >= 3) n++; print n + 0 }'
    }
    nft add table inet lossy
    nft add chain inet lossy input '{ type filter hook input priority 0; }'
    start_program
    wait_for 20 rows_at_least 3 || fail "no three log rows"
    wait_for 10 state_is gut || fail "metrics do not say gut: $(page | grep state)"

    drop_replies 'numgen inc mod 2 == 0'
    wait_for 20 rows_at_least $(($(rows_in "$log") + 10)) || fail "measuring stopped"
    drop_replies 'numgen random mod 100 < 40'
    random_from=$(rows_in "$log")
    wait_for 25 said '% Verlust in den letzten' || fail "no \"schlecht\" line: $(tail -n 20 "$work/stdout.txt")"
    # Random loss until it has made runs of three (each of them a down/up pair under the old
    # rule), for half a minute at least and a minute at most.
    started=$SECONDS
    enough() { [ $((SECONDS - started)) -ge 30 ] && [ "$(runs_of_three "$random_from")" -ge 2 ]; }
    wait_for 60 enough || true
    echo "random loss: $(($(rows_in "$log") - random_from)) rows, $(runs_of_three "$random_from") runs of three or more failures"
    state_is schlecht || fail "metrics do not say schlecht: $(page | grep -E 'state|loss')"
    ratio=$(metric 'echolotse_loss_ratio{host="127.0.0.1"}')
    awk -v r="$ratio" 'BEGIN { exit !(r >= 0.1 && r <= 0.8) }' || fail "loss ratio '$ratio' under 40 % loss"
    page >"$work/metrics-bad.txt"
    promtool check metrics <"$work/metrics-bad.txt" || fail "promtool refused the page"
    [ "$(lines_with 'antwortet nicht')" = 0 ] || fail "runs of failures in the lossy stretch were reported as down: $(grep -F antwortet "$work/stdout.txt")"

    drop_replies all
    wait_for 30 said '127.0.0.1 antwortet nicht' || fail "the dead host inside the lossy stretch was not reported"
    wait_for 5 state_is antwortet_nicht || fail "metrics do not say antwortet_nicht"
    drop_replies none
    # The return is told once it is sure (at once after a run longer than the window explains,
    # otherwise after a window length).
    wait_for 25 said '127.0.0.1 antwortet wieder' || fail "no return"
    wait_for 60 said '127.0.0.1 wieder gut nach ' || fail "no \"wieder gut\": $(tail -n 5 "$work/stdout.txt")"
    wait_for 5 state_is gut || fail "metrics do not say gut again"
    stop_program
    grep -E 'Echolotse: 127\.0\.0\.1' "$work/stdout.txt"
    [ "$(grep -cE '^[0-9-]{10} [0-9:]{8} Echolotse: 127\.0\.0\.1 – [0-9]+ % Verlust in den letzten 1[0-9] Sekunden$' "$work/stdout.txt")" = 1 ] ||
        fail "not one \"schlecht\" line"
    for what in 'antwortet nicht' 'antwortet wieder' 'wieder gut nach'; do
        [ "$(lines_with "127.0.0.1 $what")" = 1 ] || fail "not one line \"$what\""
    done
    [ "$(grep -c 'Echolotse: ' "$work/stdout.txt")" = 4 ] || fail "more than the four changes of state"
    ;;
lossy_from_start)
    # A line that begins to lose 30 % at random, and whose first three lost replies come in a
    # row (the first rule drops three, the second a random 30 % of all): "antwortet nicht"
    # at the third, then, as the loss after the first reply
    # shows it was no outage, "– NN % Verlust in den letzten N Sekunden" counted from the run's
    # first failure (the run in it), and never "antwortet wieder" while the line stays lossy.
    command -v nft >/dev/null || fail "no nft (scripts/install-deps.sh test)"
    port=$(free_port)
    settings $'Interval=0\r\nServer=127.0.0.1\r\nMetricsPort='"$port"$'\r\n'
    log=$(log_of 127.0.0.1)
    said() { grep -qF -- "$1" "$work/stdout.txt"; }
    lines_with() { grep -cF -- "$1" "$work/stdout.txt" || true; }
    rows_at_least() { [ "$(rows_in "$log")" -ge "$1" ]; }
    state_is() { curl -sf "http://127.0.0.1:$port/metrics" | grep -qxF "echolotse_state{host=\"127.0.0.1\",state=\"$1\"} 1"; }
    nft add table inet lossy
    nft add chain inet lossy input '{ type filter hook input priority 0; }'
    start_program
    # The loss begins once the program measures steadily (its start may delay a reply).
    wait_for 20 rows_at_least 5 || fail "no five log rows"
    nft add rule inet lossy input icmp type echo-reply numgen inc mod 1000000 '<' 3 drop
    nft add rule inet lossy input icmp type echo-reply numgen random mod 100 '<' 30 drop
    wait_for 20 said '127.0.0.1 antwortet nicht' || fail "the first three failures were not down"
    wait_for 30 said '% Verlust in den letzten' || fail "the down state did not become schlecht: $(tail -n 5 "$work/stdout.txt")"
    state_is schlecht || fail "metrics do not say schlecht"
    from=$(rows_in "$log")
    wait_for 90 rows_at_least $((from + 45)) || fail "measuring stopped"
    stop_program
    grep -E 'Echolotse: 127\.0\.0\.1' "$work/stdout.txt"
    [ "$(lines_with '127.0.0.1 antwortet wieder')" = 0 ] || fail "\"antwortet wieder\" inside the lossy stretch"
    [ "$(lines_with '127.0.0.1 antwortet nicht')" = 1 ] || fail "not one \"antwortet nicht\""
    line=$(grep -F '% Verlust in den letzten' "$work/stdout.txt")
    [ "$(printf '%s\n' "$line" | wc -l)" = 1 ] || fail "not one \"schlecht\" line"
    # The run is in the figure: three of the first few measurements at least.
    percent=$(printf '%s\n' "$line" | sed -E 's/.* ([0-9]+) % Verlust.*/\1/')
    [ "$percent" -ge 20 ] || fail "the loss figure $percent % leaves the run out: $line"
    ;;
web)
    # The web page from the program without a window (a QGuiApplication on the offscreen
    # platform, no display): the page, the JSON of a generated day log with a planted outage,
    # today's chart as PNG, the path with PathTrace=1, the measurement number growing, and a
    # hostile host name from the settings as plain JSON text after SIGHUP.
    port=$(free_port)
    yesterday_log="$folder/127.0.0.1@$(date -d yesterday +%Y.%m.%d)-PINGPROTOKOLL.CSV"
    {
        printf 'Time,TimeInSec,IntervalInSec,PingInMilliSec\r\n'
        for i in $(seq 0 99); do printf '00:00:00,%d,60,10\r\n' $((i * 60)); done
        for i in $(seq 100 104); do printf '00:00:00,%d,60,1000\r\n' $((i * 60)); done
    } >"$yesterday_log"
    settings $'Interval=0\r\nServer=127.0.0.1\r\nPathTrace=1\r\nMetricsPort='"$port"$'\r\n'
    start_program
    base="http://127.0.0.1:$port"
    json() { curl -sf "$base$1" | /usr/bin/python3 -c "import json, sys; print(json.load(sys.stdin)$2)"; }
    wait_for 20 bash -c "$(declare -f json); base=$base; [ \"\$(json /api/stand \"['nummer']\")\" -ge 1 ]" \
        || fail "no measurement on /api/stand: $(curl -s "$base/api/stand")"
    curl -sf -D "$work/page.head" "$base/" >"$work/page.htm" || fail "no page at /"
    grep -qi "^content-security-policy: default-src 'none'" "$work/page.head" || fail "the page has no CSP"
    grep -qi '^content-type: text/html' "$work/page.head" || fail "the page is not HTML"
    [ "$(json "/api/tag/$(date -d yesterday +%F)" "['messungen']")" = 105 ] || fail "yesterday's measurements"
    [ "$(json "/api/tag/$(date -d yesterday +%F)" "['ausfaelle'][0]['dauerSekunden']")" = 300 ] || fail "the planted outage"
    curl -sf -o "$work/today.png" "$base/bild/tag/$(date +%F).png" || fail "no chart of today"
    [ "$(head -c 4 "$work/today.png" | od -An -tx1 | tr -d ' ')" = 89504e47 ] || fail "today's chart is no PNG"
    # The path, traced with PathTrace=1: one hop on loopback, its table and its picture.
    wait_for 20 bash -c "$(declare -f json); base=$base; [ \"\$(json /api/strecke \"['hops'][0]['adresse']\" 2>/dev/null)\" = 127.0.0.1 ]" \
        || fail "no path on /api/strecke: $(curl -s "$base/api/strecke")"
    curl -sf -o "$work/path.png" "$base/bild/strecke.png" || fail "no picture of the path"
    [ "$(head -c 4 "$work/path.png" | od -An -tx1 | tr -d ' ')" = 89504e47 ] || fail "the path's picture is no PNG"
    number=$(json /api/stand "['nummer']")
    wait_for 10 bash -c "$(declare -f json); base=$base; [ \"\$(json /api/stand \"['nummer']\")\" -gt $number ]" \
        || fail "the measurement number did not grow"
    settings $'Interval=0\r\nServer=<img src=x onerror=alert(1)>\r\nMetricsPort='"$port"$'\r\n'
    kill -HUP "$program_pid"
    wait_for 10 bash -c "$(declare -f json); base=$base; [ \"\$(json /api/stand \"['host']\")\" = '<img src=x onerror=alert(1)>' ]" \
        || fail "the hostile host name is not plain JSON text: $(curl -s "$base/api/stand")"
    stop_program
    ;;
pipes)
    # Standard output whose reader has gone (`| head -1`): no SIGPIPE ends the program, rows
    # keep coming, SIGTERM ends it cleanly and it leaves no lock file behind.
    settings $'Interval=0\r\nServer=127.0.0.1\r\n'
    (cd "$work" && exec env -u DISPLAY HOME="$work/home" "$folder/echolotse" --headless \
        2>"$work/stderr.txt" | head -n 1 >"$work/first.txt") &
    wait_for 20 test -s "$work/first.txt" || fail "no first status line"
    program_pid=$(pgrep -f "^$folder/echolotse --headless" | head -n 1)
    [ -n "$program_pid" ] || fail "the program ended when its reader went away"
    pids+=("$program_pid")
    rows=$(rows_in "$(log_of 127.0.0.1)")
    wait_for 20 bash -c "[ \$(grep -c . '$(log_of 127.0.0.1)') -ge $((rows + 4)) ]" \
        || fail "rows stopped after the reader went away"
    kill -0 "$program_pid" || fail "the program ended when its reader went away"
    kill -TERM "$program_pid"
    wait_for 10 bash -c "! kill -0 $program_pid 2>/dev/null" || fail "SIGTERM did not end it"
    [ ! -e "$folder/.Echolotse.lock" ] || fail "the lock file stayed"
    whole_rows_only

    # Standard output into a pipe that is full and never read: measuring and logging go on,
    # and SIGTERM is heard at once.
    /usr/bin/python3 - "$folder/echolotse" "$work" "$(log_of 127.0.0.1)" "${SANITIZED:-0}" <<'PY' || fail "a standard output nobody reads held the program up"
import fcntl, os, signal, subprocess, sys, time
program, work, log, sanitized = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4] == "1"
read_end, write_end = os.pipe()
os.set_blocking(write_end, False)
try:
    while True:
        os.write(write_end, b"x" * 4096)  # fill the pipe before the program writes to it
except BlockingIOError:
    pass
os.set_blocking(write_end, True)
env = dict(os.environ, HOME=work + "/home")
env.pop("DISPLAY", None)
stderr = open(work + "/stderr-full.txt", "wb")
proc = subprocess.Popen([program, "--headless"], stdout=write_end, stderr=stderr, env=env,
                        cwd=work)
os.close(write_end)
def rows():
    try:
        with open(log, "rb") as f:
            return f.read().count(b"\n")
    except FileNotFoundError:
        return 0
start = rows()
deadline = time.monotonic() + 20
while rows() < start + 5 and time.monotonic() < deadline:
    time.sleep(0.1)
ok = rows() >= start + 5
print("rows while nobody read standard output:", rows() - start, flush=True)
proc.send_signal(signal.SIGTERM)
try:
    status = proc.wait(timeout=10)
except subprocess.TimeoutExpired:
    proc.kill()
    proc.wait()
    print("SIGTERM was not heard", flush=True)
    sys.exit(1)
os.close(read_end)
print("exit status", status, flush=True)
sys.exit(0 if ok and status == 0 else 1)
PY
    [ ! -e "$folder/.Echolotse.lock" ] || fail "the lock file stayed"
    whole_rows_only
    ;;
signals)
    # A storm of SIGHUPs (thousands a second, ten times what once stalled the program) against a
    # settings file near its size limit: nothing changed, so the file is never written; measuring
    # keeps up; a SIGTERM sent behind thousands of SIGHUPs
    # still ends the program at once.
    { printf '[Options]\r\n'; head -c 1000000 /dev/zero | tr '\0' '\n'; printf 'Interval=0\r\nServer=127.0.0.1\r\n'; } >"$folder/Echolotse.ini"
    start_program
    wait_for 20 bash -c "[ \$(grep -c . '$(log_of 127.0.0.1)' 2>/dev/null || echo 0) -ge 3 ]" || fail "no rows"
    stamp_before=$(stat -c '%i %y' "$folder/Echolotse.ini")
    rows_before=$(rows_in "$(log_of 127.0.0.1)")
    started=$SECONDS
    sent=$(/usr/bin/python3 -c '
import os, signal, sys, time
pid, end, sent = int(sys.argv[1]), time.monotonic() + 4, 0
while time.monotonic() < end:
    for _ in range(50):
        os.kill(pid, signal.SIGHUP)
    sent += 50
    time.sleep(0.01)
print(sent)' "$program_pid") || fail "the storm could not be sent"
    elapsed=$((SECONDS - started))
    rows_after=$(rows_in "$(log_of 127.0.0.1)")
    echo "$sent SIGHUPs in $elapsed s; rows meanwhile: $((rows_after - rows_before))"
    kill -0 "$program_pid" || fail "the storm ended the program"
    [ $((rows_after - rows_before)) -ge $((elapsed - 2)) ] || fail "measuring fell behind during the storm"
    [ "$(stat -c '%i %y' "$folder/Echolotse.ini")" = "$stamp_before" ] || fail "an unchanged settings file was written"
    /usr/bin/python3 -c '
import os, signal, sys
pid = int(sys.argv[1])
for _ in range(3000):
    os.kill(pid, signal.SIGHUP)' "$program_pid"
    stop_program
    whole_rows_only
    ;;
settings_at_name)
    # What another user may put at the settings file's name: the program neither blocks nor
    # grows, says why on stderr, measures with the defaults and leaves the thing as it was.
    for kind in fifo zero sparse; do
        rm -f "$folder/Echolotse.ini" "$work/stderr.txt"
        case $kind in
        fifo) mkfifo "$folder/Echolotse.ini" ;;
        zero) ln -s /dev/zero "$folder/Echolotse.ini" ;;
        sparse) settings $'Server=127.0.0.1\r\n' && truncate -s 100G "$folder/Echolotse.ini" ;;
        esac
        stamp_before=$(stat -c '%F %s %i %y' "$folder/Echolotse.ini")
        start_program
        wait_for 10 grep -q "Echolotse.ini" "$work/stderr.txt" || fail "$kind: nothing said on stderr"
        grep -q "Es gelten die Voreinstellungen." "$work/stderr.txt" || fail "$kind: said $(cat "$work/stderr.txt")"
        kill -HUP "$program_pid"
        wait_for 10 grep -q "Die bisherigen Einstellungen bleiben in Kraft." "$work/stderr.txt" ||
            fail "$kind: nothing said at SIGHUP"
        rss=$(awk '/VmRSS/ {print $2}' "/proc/$program_pid/status")
        [ "$rss" -lt 400000 ] || fail "$kind: resident memory $rss kB"
        stop_program
        [ "$(stat -c '%F %s %i %y' "$folder/Echolotse.ini")" = "$stamp_before" ] || fail "$kind: the thing at the name was changed"
        leftovers=$(cd "$folder" && ls -A | grep -vE '^(echolotse|Echolotse\.ini|\.Echolotse\.lock)$' || true)
        [ -z "$leftovers" ] || fail "$kind: left behind: $leftovers"
        echo "$kind at the settings file's name: refused and said"
    done
    ;;
long_path)
    # The program in a folder whose path is longer than the kernel names (PATH_MAX): it must
    # not take "/" or the working folder for its own, but refuse with a message. As nobody, so
    # that nothing could be written to "/" even if it did.
    chmod 755 "$work"
    deep="$work/deep"
    mkdir "$deep"
    cd "$deep"
    part=$(printf 'd%.0s' $(seq 1 200))
    for _ in $(seq 1 22); do mkdir "$part" && cd "$part"; done
    cp "$program" ./echolotse
    chown -R nobody:nogroup "$deep"
    status=0
    timeout 20 setpriv --reuid=nobody --regid=nogroup --clear-groups -- \
        env -u DISPLAY HOME="$work/home" ./echolotse --headless >"$work/stdout.txt" \
        2>"$work/stderr.txt" || status=$?
    cd "$work"
    [ "$status" = 1 ] || fail "exit status $status instead of 1 (124: it ran)"
    grep -q "kann den Ordner des Programms nicht nennen" "$work/stderr.txt" ||
        fail "no message about the folder: $(cat "$work/stderr.txt")"
    [ ! -e /Echolotse.ini ] || fail "/Echolotse.ini exists"
    ;;
xdg_links)
    # The installed program (its folder is root's, read-only to its user 4242) with
    # XDG_DATA_HOME in a shared sticky folder, where the other user (nobody) plants a link at
    # the name of the program's folder, or swaps the folder for a link while the program runs.
    chmod 755 "$work"
    user=4242
    home="$work/home$user"
    shared="$work/shared"
    mkdir -p "$home/.config/echolotse" "$home/public" "$shared"
    chmod 1777 "$shared"
    printf '[Options]\r\nInterval=0\r\nServer=127.0.0.1\r\n' >"$home/.config/echolotse/Echolotse.ini"
    chown -R "$user:$user" "$home"
    as_other() { setpriv --reuid=nobody --regid=nogroup --clear-groups -- "$@"; }
    start_as_user() {
        (cd "$work" && exec setpriv --reuid=$user --regid=$user --clear-groups -- \
            env -u DISPLAY -u WAYLAND_DISPLAY -u DBUS_SESSION_BUS_ADDRESS -u XDG_RUNTIME_DIR \
            -u XDG_CONFIG_HOME HOME="$home" XDG_DATA_HOME="$1" "$folder/echolotse" --headless \
            >"$work/stdout.txt" 2>"$work/stderr.txt") &
        program_pid=$!
        pids+=("$program_pid")
    }

    # A link at the folder's name, to her own public folder: refused, never followed.
    as_other ln -s "$home/public" "$shared/echolotse"
    start_as_user "$shared"
    status=0
    wait_for 10 bash -c "! kill -0 $program_pid 2>/dev/null" || fail "it ran behind the link"
    wait "$program_pid" || status=$?
    [ "$status" = 1 ] || fail "exit status $status instead of 1"
    grep -q "Verknüpfung" "$work/stderr.txt" || fail "no message about the link: $(cat "$work/stderr.txt")"
    [ "$(stat -c %a "$home/public")" = 755 ] || fail "the link's target was made $(stat -c %a "$home/public")"
    [ -z "$(ls -A "$home/public")" ] || fail "files behind the link: $(ls -A "$home/public")"
    echo "a link at the data folder's name: refused, its target untouched"

    # Her folder in one of the other user's: swapped for a link to his while rows are written.
    mkdir "$shared/his" "$shared/spy"
    chown nobody:nogroup "$shared/his" "$shared/spy"
    chmod 777 "$shared/his" "$shared/spy"
    start_as_user "$shared/his"
    name="127.0.0.1@$today-PINGPROTOKOLL.CSV"
    wait_for 20 bash -c "[ \$(grep -c . '$shared/his/echolotse/$name' 2>/dev/null || echo 0) -ge 3 ]" ||
        fail "no rows in the data folder: $(cat "$work/stderr.txt")"
    as_other mv "$shared/his/echolotse" "$shared/his/moved"
    as_other ln -s "$shared/spy" "$shared/his/echolotse"
    rows=$(grep -c . "$shared/his/moved/$name")
    wait_for 10 bash -c "[ \$(grep -c . '$shared/his/moved/$name') -ge $((rows + 2)) ]" ||
        fail "no more rows in her folder after the swap"
    stop_program
    [ -z "$(find "$shared/spy" -type f)" ] || fail "rows went through the link: $(find "$shared/spy" -type f)"
    echo "the data folder swapped for a link: the rows stay in her folder"
    ;;
secured)
    # TLS and a login on every address, with real clients: curl, and Prometheus with
    # basic_auth and tls_config. A scrape without the login fails; nothing speaks plain HTTP.
    command -v htpasswd >/dev/null || fail "no htpasswd (scripts/install-deps.sh test)"
    port=$(free_port)
    openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -days 2 \
        -keyout "$folder/echolotse.key" -out "$folder/echolotse.crt" -subj /CN=127.0.0.1 \
        -addext subjectAltName=IP:127.0.0.1 2>/dev/null || fail "openssl made no certificate"
    password='Lot:se 1'
    users="$(htpasswd -nbB -C 5 prometheus "$password"),$(htpasswd -nbB -C 5 anna anders)"
    settings $'Interval=0\r\nServer=127.0.0.1\r\nMetricsPort='"$port"$'\r\nMetricsAddress=0.0.0.0\r\nMetricsTlsCert=echolotse.crt\r\nMetricsTlsKey='"$folder/echolotse.key"$'\r\nMetricsUsers='"$users"$'\r\n'
    start_program
    tls() { curl -s --cacert "$folder/echolotse.crt" "$@"; }
    code() { tls -o /dev/null -w '%{http_code}' "$@"; }
    wait_for 20 bash -c "$(declare -f tls); folder='$folder'; tls -f -u 'prometheus:$password' https://127.0.0.1:$port/metrics | grep -q 'echolotse_measurements_total{host=\"127.0.0.1\"}'" \
        || fail "no metrics page over TLS with the login"
    [ "$(code "https://127.0.0.1:$port/metrics")" = 401 ] || fail "/metrics without a login is not 401"
    tls -D - -o /dev/null "https://127.0.0.1:$port/metrics" | tr -d '\r' |
        grep -qx 'WWW-Authenticate: Basic realm="Echolotse"' || fail "no Basic challenge"
    [ "$(code -u prometheus:falsch "https://127.0.0.1:$port/metrics")" = 401 ] || fail "a wrong password is not 401"
    [ "$(code -u "anna:$password" "https://127.0.0.1:$port/metrics")" = 401 ] || fail "another user's password is not 401"
    [ "$(code -u anna:anders "https://127.0.0.1:$port/")" = 200 ] || fail "the web page with a login is not 200"
    [ "$(code "https://127.0.0.1:$port/")" = 401 ] || fail "the web page without a login is not 401"
    status=0
    curl -s -o /dev/null "http://127.0.0.1:$port/metrics" || status=$?
    [ "$status" != 0 ] || fail "plain HTTP got an answer"
    ! grep -q "Warnung" "$work/stderr.txt" || fail "a warning with TLS and login: $(cat "$work/stderr.txt")"

    prom_port=$(free_port)
    printf '%s' "$password" >"$work/password"
    cat >"$work/prometheus.yml" <<YML
global:
  scrape_interval: 1s
  evaluation_interval: 1s
scrape_configs:
  - job_name: echolotse
    scheme: https
    basic_auth:
      username: prometheus
      password_file: $work/password
    tls_config:
      ca_file: $folder/echolotse.crt
    static_configs:
      - targets: ['127.0.0.1:$port']
  - job_name: ohne_anmeldung
    scheme: https
    tls_config:
      ca_file: $folder/echolotse.crt
    static_configs:
      - targets: ['127.0.0.1:$port']
YML
    promtool check config "$work/prometheus.yml" >/dev/null
    prometheus --config.file="$work/prometheus.yml" --storage.tsdb.path="$work/tsdb" \
        --web.listen-address="127.0.0.1:$prom_port" >"$work/prometheus.log" 2>&1 &
    pids+=($!)
    query() { curl -sf "http://127.0.0.1:$prom_port/api/v1/query" --data-urlencode "query=$1"; }
    wait_for 60 bash -c "$(declare -f query); prom_port=$prom_port; query 'count_over_time(echolotse_host_reachable{job=\"echolotse\",host=\"127.0.0.1\"}[5m]) >= 2' | grep -q '\"result\":\[{'" \
        || fail "Prometheus did not scrape twice over TLS with its login: $(tail -n 5 "$work/prometheus.log")"
    query 'up{job="echolotse"}' | grep -q '"value":\[[0-9.]*,"1"\]' || fail "the scrape with the login is not up"
    wait_for 20 bash -c "$(declare -f query); prom_port=$prom_port; query 'up{job=\"ohne_anmeldung\"}' | grep -q '\"value\":\[[0-9.]*,\"0\"\]'" \
        || fail "the scrape without a login is not down: $(query 'up')"
    query 'count(echolotse_measurements_total{job="ohne_anmeldung"})' | grep -q '"result":\[\]' \
        || fail "the scrape without a login got figures"
    stop_program
    ;;
access_settings)
    # What the start says about who may read the server, and settings for TLS or a login that
    # cannot be used: the server stays off (the port is closed) while measuring goes on.
    command -v htpasswd >/dev/null || fail "no htpasswd (scripts/install-deps.sh test)"
    openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -days 2 \
        -keyout "$folder/echolotse.key" -out "$folder/echolotse.crt" -subj /CN=127.0.0.1 2>/dev/null
    user=$(htpasswd -nbB -C 5 anna geheim)
    # label | extra settings | served over | at | what stderr says
    while IFS='|' read -r label extra scheme at said; do
        port=$(free_port)
        settings $'Interval=0\r\nServer=127.0.0.1\r\nMetricsPort='"$port"$'\r\n'"${extra//;/$'\r\n'}"$'\r\n'
        start_program
        wait_for 20 grep -qE '\[127\.0\.0\.1\] = [0-9]+ ms$' "$work/stdout.txt" || fail "$label: no measurement"
        wait_for 5 grep -qF -- "$said" "$work/stderr.txt" || fail "$label: stderr does not say '$said': $(cat "$work/stderr.txt")"
        status=0
        curl -gsk -o /dev/null -u anna:geheim "$scheme://$at:$port/metrics" || status=$?
        if [ "$scheme" = none ]; then
            curl -gs -o /dev/null "http://$at:$port/metrics" || status=$?
            [ "$status" = 7 ] || fail "$label: the port is not closed (curl status $status)"
        else
            [ "$status" = 0 ] || fail "$label: not served over $scheme (curl status $status)"
        fi
        stop_program
    done <<TABLE
open on every address|MetricsAddress=0.0.0.0|http|127.0.0.1|kann jeder lesen, der den Port erreicht
open on IPv6's every address|MetricsAddress=::|http|[::1]|[::]:
TLS without a login|MetricsAddress=0.0.0.0;MetricsTlsCert=echolotse.crt;MetricsTlsKey=echolotse.key|https|127.0.0.1|kann jeder lesen, der den Port erreicht
login without TLS|MetricsAddress=0.0.0.0;MetricsUsers=$user|http|127.0.0.1|unverschlüsselt
missing key file|MetricsTlsCert=echolotse.crt;MetricsTlsKey=fehlt.key;MetricsUsers=$user|none|127.0.0.1|MetricsTlsKey: $folder/fehlt.key ist nicht lesbar
certificate without key|MetricsTlsCert=echolotse.crt;MetricsUsers=$user|none|127.0.0.1|gehören zusammen
key as certificate|MetricsTlsCert=echolotse.key;MetricsTlsKey=echolotse.key|none|127.0.0.1|kein Zertifikat
plain password in MetricsUsers|MetricsAddress=0.0.0.0;MetricsUsers=anna:geheim|none|127.0.0.1|Eintrag 1 hat keinen bcrypt-Hash
TABLE
    # On loopback nothing is said.
    port=$(free_port)
    settings $'Interval=0\r\nServer=127.0.0.1\r\nMetricsPort='"$port"$'\r\n'
    start_program
    wait_for 20 bash -c "curl -sf http://127.0.0.1:$port/metrics >/dev/null" || fail "no page on loopback"
    stop_program
    [ ! -s "$work/stderr.txt" ] || fail "on loopback stderr says: $(cat "$work/stderr.txt")"
    ;;
confined)
    # The program under what its systemd user unit allows, as far as a test can build it
    # without a user manager: no new privileges, no memory both writable and executable
    # (MemoryDenyWriteExecute; Qt's regular expressions must do without their JIT, and the
    # variable that spares them the attempt is left unset), every file system read-only but
    # the program's folder, home read-only. It measures, logs, serves its pages over TLS with a
    # login, reads its settings again on SIGHUP and ends cleanly.
    grep -q '^MemoryDenyWriteExecute=yes' "$HERE/../../resources/echolotse-headless.service" ||
        fail "the unit no longer denies writable code: this case tests what it no longer asks"
    port=$(free_port)
    openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -days 2 \
        -keyout "$folder/echolotse.key" -out "$folder/echolotse.crt" -subj /CN=127.0.0.1 \
        -addext subjectAltName=IP:127.0.0.1 2>/dev/null || fail "openssl made no certificate"
    settings $'Interval=0\r\nServer=127.0.0.1\r\nPathTrace=1\r\nMetricsPort='"$port"$'\r\nMetricsTlsCert=echolotse.crt\r\nMetricsTlsKey=echolotse.key\r\nMetricsUsers='"$(htpasswd -nbB -C 5 anna geheim)"$'\r\n'
    # In a mount namespace of the program's own: writable are the program's folder and this
    # test's own files beside it; home and everything else are read-only.
    cat >"$work/confine.sh" <<'SH'
set -e
work=$1 folder=$2
shift 2
mount --bind "$work" "$work"
mount --bind "$folder" "$folder"
while read -r _ point _; do
    case $point in /proc | /proc/* | /sys | /sys/* | /dev | /dev/* | "$work" | "$folder") continue ;; esac
    mount -o remount,bind,ro "$point" 2>/dev/null || true
done </proc/self/mounts
mount --bind "$work/home" "$work/home"
mount -o remount,bind,ro "$work/home"
if touch /usr/echolotse-probe "$work/home/probe" 2>/dev/null; then
    echo "confine: the system or home is writable" >&2
    exit 1
fi
exec /usr/bin/python3 -c '
import ctypes, os, sys
# PR_SET_MDWE, PR_MDWE_REFUSE_EXEC_GAIN: what MemoryDenyWriteExecute= forbids, kept across exec.
if ctypes.CDLL(None, use_errno=True).prctl(65, 1, 0, 0, 0) != 0:
    sys.exit("confine: the kernel refuses PR_SET_MDWE (Linux 6.3 or later needed)")
os.execvp("setpriv", ["setpriv", "--no-new-privs", "--"] + sys.argv[1:])' "$@"
SH
    (cd "$work" && exec env -u DISPLAY -u WAYLAND_DISPLAY -u DBUS_SESSION_BUS_ADDRESS \
        -u XDG_RUNTIME_DIR -u QT_ENABLE_REGEXP_JIT HOME="$work/home" \
        unshare -m --propagation private bash "$work/confine.sh" "$work" "$folder" \
        "$folder/echolotse" --headless >"$work/stdout.txt" 2>"$work/stderr.txt") &
    program_pid=$!
    pids+=("$program_pid")
    tls() { curl -s --cacert "$folder/echolotse.crt" -u anna:geheim "$@"; }
    wait_for 20 bash -c "$(declare -f tls); folder='$folder'; tls -f https://127.0.0.1:$port/metrics | grep -q 'echolotse_measurements_total{host=\"127.0.0.1\"}'" \
        || fail "no metrics page over TLS under the confinement"
    ! grep -q '^confine:' "$work/stderr.txt" || fail "$(cat "$work/stderr.txt")"
    grep -q 'NoNewPrivs:[[:space:]]*1' "/proc/$program_pid/status" || fail "the program may gain privileges"
    for page in / /api/stand /api/strecke "/bild/wochen.png?tage=30&nach=verlust" "/bild/tag/$(date +%Y-%m-%d).png"; do
        [ "$(tls -o /dev/null -w '%{http_code}' "https://127.0.0.1:$port$page")" = 200 ] || fail "$page is not 200"
    done
    wait_for 20 bash -c "[ \$(grep -c . '$(log_of 127.0.0.1)' 2>/dev/null || echo 0) -ge 3 ]" || fail "no log rows"
    settings $'Interval=0\r\nServer=localhost\r\nMetricsPort='"$port"$'\r\n'
    kill -HUP "$program_pid"
    wait_for 10 bash -c "[ \$(grep -c . '$(log_of localhost)' 2>/dev/null || echo 0) -ge 2 ]" \
        || fail "the host from the re-read settings was not measured"
    stop_program
    ;;
*)
    fail "no such case"
    ;;
esac
echo "headless $case_name: passed"

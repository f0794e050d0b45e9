#!/usr/bin/env bash
# How fast /metrics answers while a page client works the server hard: the program without a
# window measuring 127.0.0.1 every second in a private network namespace, over DAYS days of
# logs with a row every STEP seconds. A scraper on 127.0.0.1 asks /metrics every 0.5 s (a new
# connection each time) while one page client on 127.0.0.2 asks, back to back, the weeks' JSON
# for 365 days and for 7 days in turn:
#   alternating   the client as it comes (the days' files unchanged: after the first round,
#                 only today's file is read again);
#   always cold   every day file's time is touched before each page request, so every one of
#                 them reads all its files again (the worst a page client can cause).
# Prints the scrape's time (median, 95th percentile, max) and the page requests' times and
# answers per phase, and the program's CPU. Prints figures, never fails. Needs root.
#
#   DAYS=365 STEP=1 SECONDS_PER_PHASE=30 [LOG_CACHE=dir] bench/web_scrape_latency.sh \
#       [build/app/echolotse]
set -uo pipefail
program=$(realpath "${1:-build/app/echolotse}")
if [ -z "${WEB_BENCH_INSIDE:-}" ]; then
    if [ "$(id -u)" != 0 ]; then
        echo "web_scrape_latency: needs root (a private network namespace)"
        exit 0
    fi
    exec env WEB_BENCH_INSIDE=1 unshare -n -m -- bash "$0" "$program"
fi
days=${DAYS:-365}
step=${STEP:-1}
seconds=${SECONDS_PER_PHASE:-30}
ip link set lo up
sysctl -qw net.ipv4.ping_group_range="0 2147483647"

work=$(mktemp -d)
pid=
cleanup() {
    [ -n "$pid" ] && kill -TERM "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
folder="$work/Echolotse"
mkdir -p "$folder" "$work/home"
cp "$program" "$folder/echolotse"

# LOG_CACHE: a folder to keep the generated logs in for the next run (same DAYS and STEP).
logs=${LOG_CACHE:-$work/logs}
mkdir -p "$logs"
[ -n "$(ls "$logs")" ] || /usr/bin/python3 - "$logs" "$days" "$step" <<'PY'
import datetime, random, sys
folder, days, step = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
random.seed(7)
today = datetime.date.today()
for back in range(1, days + 1):
    day = today - datetime.timedelta(days=back)
    with open("%s/127.0.0.1@%s-PINGPROTOKOLL.CSV" % (folder, day.strftime("%Y.%m.%d")), "w") as f:
        f.write("Time,TimeInSec,IntervalInSec,PingInMilliSec\r\n")
        rows = []
        for second in range(0, 86400, step):
            ms = 1000 if random.random() < 0.01 else random.randint(8, 40)
            rows.append("%02d:%02d:%02d,%d,%d,%d\r\n" % (second // 3600, second // 60 % 60, second % 60, second, step, ms))
        f.write("".join(rows))
PY
cp -al "$logs"/. "$folder"/ 2>/dev/null || cp -a "$logs"/. "$folder"/
echo "logs: $(ls "$folder"/*.CSV | wc -l) files at one row every $step s, $(du -sh "$folder" | cut -f1)"

port=$(/usr/bin/python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
printf '[Options]\r\nInterval=0\r\nServer=127.0.0.1\r\nMetricsPort=%s\r\n' "$port" >"$folder/Echolotse.ini"
(cd "$work" && exec env -u DISPLAY HOME="$work/home" "$folder/echolotse" --headless >/dev/null 2>"$work/stderr.txt") &
pid=$!
for _ in $(seq 100); do
    curl -sf "http://127.0.0.1:$port/api/stand" | grep -q '"nummer":[1-9]' && break
    sleep 0.1
done

/usr/bin/python3 - "$port" "$pid" "$folder" "$seconds" <<'PY'
import glob, http.client, os, statistics, sys, threading, time
port, pid, folder, seconds = int(sys.argv[1]), int(sys.argv[2]), sys.argv[3], float(sys.argv[4])
ticks = os.sysconf("SC_CLK_TCK")
files = sorted(glob.glob(folder + "/*.CSV"))

def get(path, source):
    start = time.monotonic()
    try:
        c = http.client.HTTPConnection("127.0.0.1", port, timeout=30, source_address=(source, 0))
        c.request("GET", path)
        r = c.getresponse()
        r.read()
        c.close()
        status = r.status
    except Exception:
        status = 0
    return status, (time.monotonic() - start) * 1000

def cpu():
    fields = open("/proc/%d/stat" % pid).read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / ticks

def figures(values):
    if not values:
        return "none"
    values = sorted(values)
    p95 = values[min(len(values) - 1, int(0.95 * len(values)))]
    return "median %7.1f  p95 %7.1f  max %7.1f ms (%d)" % (statistics.median(values), p95, values[-1], len(values))

def phase(name, cold):
    stop = threading.Event()
    scrapes, pages, statuses = [], [], {}
    def scraper():
        while not stop.is_set():
            status, took = get("/metrics", "127.0.0.1")
            scrapes.append(took if status == 200 else float("inf"))
            stop.wait(0.5)
    def pager():
        turn = 0
        while not stop.is_set():
            if cold:
                now = time.time()
                for f in files:
                    os.utime(f, (now, now))
            days = 365 if turn % 2 == 0 else 7
            status, took = get("/api/wochen?tage=%d&nach=verlust" % days, "127.0.0.2")
            pages.append(took)
            statuses[status] = statuses.get(status, 0) + 1
            turn += 1
    threads = [threading.Thread(target=scraper), threading.Thread(target=pager)]
    before, started = cpu(), time.monotonic()
    for t in threads:
        t.start()
    time.sleep(seconds)
    stop.set()
    for t in threads:
        t.join()
    took = time.monotonic() - started
    failed = sum(1 for s in scrapes if s == float("inf"))
    print("%s (%d s), program %5.1f %% of a core" % (name, seconds, 100 * (cpu() - before) / took))
    print("  scrape  %s, %d failed" % (figures([s for s in scrapes if s != float("inf")]), failed))
    print("  pages   %s, answers %s" % (figures(pages), dict(sorted(statuses.items()))))

phase("alternating 365/7 days", False)
phase("always cold 365/7 days", True)
PY
echo "program's standard error: $(wc -l <"$work/stderr.txt") lines"

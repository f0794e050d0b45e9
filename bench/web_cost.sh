#!/usr/bin/env bash
# What the web page costs: the program without a window measuring 127.0.0.1 every second in a
# private network namespace, over a folder of a year of generated day logs. Prints the time to
# serve the page, each JSON address and each picture (the first time, and again while nothing
# was measured in between: kept; and with If-None-Match: 304), then the program's CPU (all
# threads, and its main thread, which runs the measuring cycle) for 30 s without clients and
# 30 s with twenty clients that poll /api/stand every 2 s and fetch today's JSON and chart when
# the number changed, beside the machine's load. Prints figures, never fails. Needs root.
#
#   bench/web_cost.sh [build/app/echolotse]
set -uo pipefail
program=$(realpath "${1:-build/app/echolotse}")
if [ -z "${WEB_BENCH_INSIDE:-}" ]; then
    if [ "$(id -u)" != 0 ]; then
        echo "web_cost: needs root (a private network namespace)"
        exit 0
    fi
    exec env WEB_BENCH_INSIDE=1 unshare -n -m -- bash "$0" "$program"
fi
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

# A year of days at one row a minute (a few failures each, an outage every tenth day) and
# yesterday at one row a second.
/usr/bin/python3 - "$folder" <<'PY'
import datetime, random, sys
folder = sys.argv[1]
random.seed(7)
today = datetime.date.today()
for back in range(1, 366):
    day = today - datetime.timedelta(days=back)
    step = 1 if back == 1 else 60
    rows = ["Time,TimeInSec,IntervalInSec,PingInMilliSec\r\n"]
    for second in range(0, 86400, step):
        ms = 1000 if random.random() < 0.01 else random.randint(8, 40)
        if back % 10 == 0 and 36000 <= second < 36600:
            ms = 1000
        rows.append("%02d:%02d:%02d,%d,%d,%d\r\n" % (second // 3600, second // 60 % 60, second % 60, second, step, ms))
    with open("%s/127.0.0.1@%s-PINGPROTOKOLL.CSV" % (folder, day.strftime("%Y.%m.%d")), "w") as f:
        f.write("".join(rows))
PY
echo "logs: $(ls "$folder"/*.CSV | wc -l) files, $(du -sh "$folder" | cut -f1)"

port=$(/usr/bin/python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
printf '[Options]\r\nInterval=0\r\nServer=127.0.0.1\r\nMetricsPort=%s\r\n' "$port" >"$folder/Echolotse.ini"
(cd "$work" && exec env -u DISPLAY HOME="$work/home" "$folder/echolotse" --headless >/dev/null 2>"$work/stderr.txt") &
pid=$!
for _ in $(seq 100); do
    curl -sf "http://127.0.0.1:$port/api/stand" | grep -q '"nummer":[1-9]' && break
    sleep 0.1
done

/usr/bin/python3 - "$port" "$pid" <<'PY'
import datetime, http.client, json, os, statistics, sys, threading, time
port, pid = int(sys.argv[1]), int(sys.argv[2])
today = datetime.date.today()
yesterday = today - datetime.timedelta(days=1)
ticks = os.sysconf("SC_CLK_TCK")

def get(path, tag=None, source="127.0.0.1"):
    c = http.client.HTTPConnection("127.0.0.1", port, timeout=30, source_address=(source, 0))
    headers = {"If-None-Match": tag} if tag else {}
    start = time.monotonic()
    c.request("GET", path, headers=headers)
    r = c.getresponse()
    body = r.read()
    took = (time.monotonic() - start) * 1000
    c.close()
    return r.status, r.getheader("ETag"), body, took

print("\n%-44s %10s %10s %10s %8s" % ("address", "first ms", "kept ms", "304 ms", "bytes"))
addresses = ["/", "/seite.js", "/seite.css", "/api/stand",
             "/api/tag/%s" % yesterday, "/api/tag/%s" % today,
             "/api/wochen?tage=30&nach=verlust", "/api/wochen?tage=365&nach=median",
             "/bild/tag/%s.png" % yesterday, "/bild/tag/%s.png" % today,
             "/bild/wochen.png?tage=30&nach=verlust", "/bild/wochen.png?tage=365&nach=median"]
client = 0
for path in addresses:
    client += 1
    source = "127.0.%d.%d" % (client // 250, client % 250 + 1)
    status, tag, body, first = get(path, source=source)
    kept = []
    for _ in range(5):
        kept.append(get(path, source=source)[3])
    not_modified = get(path, tag, source=source)[3] if tag else float("nan")
    print("%-44s %10.1f %10.1f %10.1f %8d" % (path, first, statistics.median(kept), not_modified, len(body)))

def cpu(task=None):
    stat = "/proc/%d/task/%d/stat" % (pid, task) if task else "/proc/%d/stat" % pid
    fields = open(stat).read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / ticks

def phase(name, seconds, clients):
    stop = threading.Event()
    fetched = [0]
    def follow(index):
        source = "127.1.%d.%d" % (index // 250, index % 250 + 1)
        number, tag = None, None
        while not stop.is_set():
            try:
                stand = json.loads(get("/api/stand", source=source)[2])
                if stand["nummer"] != number:
                    number = stand["nummer"]
                    get("/api/tag/%s" % today, source=source)
                    status, new_tag, _, _ = get("/bild/tag/%s.png" % today, tag, source=source)
                    tag = new_tag or tag
                    fetched[0] += 1
            except Exception:
                pass
            stop.wait(2)
    threads = [threading.Thread(target=follow, args=(i,)) for i in range(clients)]
    load_before = open("/proc/loadavg").read().split()[0]
    all_before, main_before, started = cpu(), cpu(pid), time.monotonic()
    for t in threads:
        t.start()
    time.sleep(seconds)
    stop.set()
    for t in threads:
        t.join()
    took = time.monotonic() - started
    all_cpu, main_cpu = cpu() - all_before, cpu(pid) - main_before
    print("%-22s program %5.1f %% of a core, main thread %5.1f %%, %d fetches on change, load %s -> %s"
          % (name, 100 * all_cpu / took, 100 * main_cpu / took, fetched[0], load_before,
             open("/proc/loadavg").read().split()[0]))

print()
phase("no clients (30 s)", 30, 0)
phase("20 clients (30 s)", 30, 20)
PY
echo "program's standard error: $(wc -l <"$work/stderr.txt") lines"

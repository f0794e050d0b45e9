#!/usr/bin/env python3
"""The web page in a real browser (Debian's chromium, headless), against a server that answers
the page's addresses: the stand-in of fixture_server.py, or the program itself.

    page_checks.py fixture <folder of seite.htm, seite.js, seite.css>
    page_checks.py program <echolotse> <source folder>

Every text and figure the page shows is compared with the JSON the same server gives, written
the way the program's windows write figures. Exit status 0 when every check held, 1 when one
failed, 77 when the checks cannot run here (no chromium, no network namespace, no web server
in the program)."""
import datetime
import decimal
import json
import os
import socket
import subprocess
import sys
import tempfile
import threading
import time
import urllib.error
import urllib.request

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "support"))
import browser  # noqa: E402
import png_pixels as png  # noqa: E402

SKIP = 77
NO_CONNECTION = "Keine Verbindung zum Programm – neuer Versuch in wenigen Sekunden."
# The windows the page is seen in: a phone held upright and a desktop.
WINDOWS = [("phone", 390, 844, True), ("desktop", 1280, 900, False)]
failures = []


def check(condition, what):
    print(("ok   " if condition else "FAIL ") + what, flush=True)
    if not condition:
        failures.append(what)
    return condition


def eventually(probe, seconds=12):
    """Calls probe() until it returns (True, detail) or seconds passed; returns the last pair.
    The page follows the program some seconds behind, so a figure is compared until it agrees."""
    end = time.monotonic() + seconds
    while True:
        ok, detail = probe()
        if ok or time.monotonic() >= end:
            return ok, detail
        time.sleep(0.2)


# ---- Figures the way the program's windows write them ----
def german(x, digits):
    # Rounded as a browser rounds: the shortest decimal form of the number, halves away from 0.
    rounded = decimal.Decimal(repr(float(x))).quantize(decimal.Decimal(1).scaleb(-digits), decimal.ROUND_HALF_UP)
    text = "{:,.{}f}".format(rounded, digits)
    return text.replace(",", "\0").replace(".", ",").replace("\0", ".")


def percent(x):
    return "–" if x is None else german(x, 2) + " %"


def whole(x):
    return "–" if x is None else german(x, 0)


def ms(x):
    return "–" if x is None else german(x, 0 if float(x).is_integer() else 1) + " ms"


def duration(seconds):
    s = max(0, round(seconds))
    d, h, m, r = s // 86400, s // 3600 % 24, s // 60 % 60, s % 60
    if d:
        return "%d d %02d h %02d min" % (d, h, m)
    if h:
        return "%d h %02d min %02d s" % (h, m, r)
    if m:
        return "%d min %02d s" % (m, r)
    return "%d s" % r


def moment(iso, day):
    date, clock = iso[:10], iso[11:19]
    return clock if date == day else "%s.%s.%s %s" % (date[8:10], date[5:7], date[:4], clock)


def weekday_date(day):
    d = datetime.date.fromisoformat(day)
    return ["Mo", "Di", "Mi", "Do", "Fr", "Sa", "So"][d.weekday()] + " " + d.strftime("%d.%m.%Y")


# ---- Expected tables from the JSON ----
def day_figures(t):
    if not t["messungen"]:
        return [["Messungen", "keine an diesem Tag"]]
    return [["Verfügbarkeit", percent(t["verfuegbarkeitProzent"])], ["Verlust", percent(t["verlustProzent"])],
            ["Messungen", whole(t["messungen"])], ["Fehlschläge", whole(t["fehler"])],
            ["Median", ms(t["medianMs"])], ["P95", ms(t["p95Ms"])], ["Jitter", ms(t["jitterMs"])]]


def outage_rows(t):
    return [[moment(a["beginn"], t["datum"]), moment(a["ende"], t["datum"]), duration(a["dauerSekunden"]), a["text"]]
            for a in t["ausfaelle"]]


def hour_rows(t):
    rows = []
    for h in t["stunden"]:
        empty = not h["messungen"]
        rows.append(["%02d–%02d Uhr" % (h["stunde"], h["stunde"] + 1), whole(h["messungen"]),
                     "–" if empty else whole(h["fehler"]), "–" if empty else percent(h["verlustProzent"]),
                     ms(h["medianMs"])])
    return rows


def week_rows(w):
    return [[weekday_date(d["datum"]), whole(d["messungen"]), percent(d["verfuegbarkeitProzent"]),
             percent(d["verlustProzent"]), ms(d["medianMs"])] for d in reversed(w["liste"])]


def hop_rows(p):
    rows = []
    for h in p["hops"]:
        name = h["name"]
        if h["stumm"]:
            name = (name + " " if name else "") + "(antwortet nicht)"
        rows.append([whole(h["hop"]), h["adresse"] or "–", name, percent(h["verlustProzent"]), whole(h["gesendet"]),
                     ms(h["letzteMs"]), ms(h["mittelMs"]), ms(h["besteMs"]), ms(h["schlechtesteMs"]),
                     ms(h["jitterMs"])])
    return rows


TABLE = "[...document.querySelectorAll('#%s tbody tr')].map(r => [...r.cells].map(c => c.textContent))"
FIGURES = "[...document.querySelectorAll('#tagzahlen > div')].map(d => [d.firstChild.textContent, d.lastChild.textContent])"


class Site:
    """The server under test: its address and its JSON."""

    def __init__(self, base):
        self.base = base

    def get(self, path):
        with urllib.request.urlopen(self.base + path, timeout=10) as answer:
            return answer.status, dict(answer.headers), answer.read()

    def json(self, path):
        return json.loads(self.get(path)[2])


def same_as_page(b, site, expression, expected_of, path):
    """(True, …) once the page's value of expression equals expected_of(JSON of path)."""
    def probe():
        want = expected_of(site.json(path))
        have = b.run(expression)
        return have == want, "page %r\n     JSON %r" % (have, want)
    return eventually(probe)


def check_texts(b, site, day):
    """The page of day (None: "/") against the JSON."""
    stand = site.json("/api/stand")
    shown = day or stand["heute"]
    ok, detail = eventually(lambda: (b.run("document.getElementById('zustand').textContent")
                                     == site.json("/api/stand")["zustandText"], ""))
    check(ok, "the state's sentence is shown")
    host = stand["host"]
    check(b.run("document.getElementById('host').textContent") == host, "the host name is shown as text: %r" % host)
    check(b.run("document.title") == "Echolotse – " + host, "the title holds the host name as text")
    check(b.run("document.querySelectorAll('img:not([id])').length + document.querySelectorAll('script').length") == 1,
          "no element made from a text of the program's")
    for what, expression, expected, path in [
        ("figures of the day", FIGURES, day_figures, "/api/tag/" + shown),
        ("outages of the day", TABLE % "ausfaelle", outage_rows, "/api/tag/" + shown),
        ("hours of the day", TABLE % "stunden", hour_rows, "/api/tag/" + shown),
        ("days of the last 30 days", TABLE % "tage", week_rows, "/api/wochen?tage=30&nach=verlust"),
    ]:
        ok, detail = same_as_page(b, site, expression, expected, path)
        check(ok, what + ("" if ok else ":\n     " + detail))
    t = site.json("/api/tag/" + shown)
    check(b.run("document.getElementById('keine-ausfaelle').hidden") == bool(t["ausfaelle"]),
          "the line for a day without outages is shown exactly when there are none")
    w = site.json("/api/wochen?tage=30&nach=verlust")
    links = b.run("[...document.querySelectorAll('#tage a')].map(a => a.getAttribute('href'))")
    check(links == ["/tag/" + d["datum"] for d in reversed(w["liste"])], "each day of the list links to its page")
    p = site.json("/api/strecke")
    check(b.run("document.getElementById('strecke').hidden") == (not p["aktiv"]),
          "the path section is shown exactly when the path is traced")
    if p["aktiv"]:
        check(b.run("document.getElementById('urteil').textContent") == p["urteil"], "the path's verdict")
        ok, detail = same_as_page(b, site, TABLE % "hops", hop_rows, "/api/strecke")
        check(ok, "the path's hops" + ("" if ok else ":\n     " + detail))


def picture_of(b, site, picture_id):
    """The picture element's place on the page and the picture the server serves at its address."""
    ok = b.wait_for("(i => i && i.complete && i.naturalWidth > 0 && !i.hidden && i.dataset.adresse)"
                    "(document.getElementById('%s'))" % picture_id)
    if not check(ok, "the picture %s is shown" % picture_id):
        return None, None, None
    b.run("document.getElementById('%s').scrollIntoView()" % picture_id)
    box = b.run("(r => [r.left + scrollX, r.top + scrollY, r.width, r.height])"
                "(document.getElementById('%s').getBoundingClientRect())" % picture_id)
    address = b.run("document.getElementById('%s').dataset.adresse" % picture_id)
    served = png.read_png(site.get(address)[2])
    x, y, w, h = [round(v) for v in box]
    shot = png.read_png(b.screenshot((x, y, w, h)))
    return served, shot, (w / served.width, h / served.height)


def check_picture(b, site, picture_id, window, known_spots=()):
    """The picture on the screen is the server's: its pixels at the places where the served
    picture is of one colour around (so scaling cannot blur them), and at known_spots
    ((x, y, colour) in the served picture's pixels), equal within a little."""
    served, shot, scale = picture_of(b, site, picture_id)
    if served is None:
        return
    near = lambda a, c: all(abs(p - q) <= 24 for p, q in zip(a, c))
    radius = max(1, int(2 / min(scale)) + 1)
    compared = differing = 0
    for sy in range(radius, served.height - radius, max(1, served.height // 12)):
        for sx in range(radius, served.width - radius, max(1, served.width // 40)):
            colour = served.pixel(sx, sy)
            around = range(-radius, radius + 1)
            if any(served.pixel(sx + dx, sy + dy) != colour for dx in around for dy in around):
                continue
            px, py = int((sx + 0.5) * scale[0]), int((sy + 0.5) * scale[1])
            if px >= shot.width or py >= shot.height:
                continue
            compared += 1
            differing += 0 if near(shot.pixel(px, py), colour) else 1
    check(compared >= 20 and differing == 0,
          "%s, %s window: %d of %d pixels of the screen differ from the served picture"
          % (picture_id, window, differing, compared))
    for sx, sy, colour in known_spots:
        have = shot.pixel(int((sx + 0.5) * scale[0]), int((sy + 0.5) * scale[1]))
        check(near(have, colour), "%s, %s window: at (%d, %d) %s, expected %s" % (picture_id, window, sx, sy, have, colour))


def check_layout(b, window, width):
    check(b.run("document.documentElement.scrollWidth") <= width,
          "%s window: the page is not wider than the window (%d px)" % (window, b.run("document.documentElement.scrollWidth")))
    too_wide = b.run("[...document.querySelectorAll('body *')].filter(e => !e.parentElement.closest('.tabelle')"
                     " && e.getBoundingClientRect().right > innerWidth + 0.5).map(e => e.id || e.tagName)")
    check(too_wide == [], "%s window: nothing reaches past the window's edge: %s" % (window, too_wide))
    if width < 600:
        lefts = b.run("[...document.querySelectorAll('.karte:not([hidden])')].map(e => e.getBoundingClientRect().left)")
        check(len(set(lefts)) == 1, "%s window: one column" % window)
        check(b.run("[...document.querySelectorAll('.tabelle')].some(e => e.scrollWidth > e.clientWidth)")
              or not b.run("[...document.querySelectorAll('.tabelle')].some(e => e.querySelector('table').offsetWidth > innerWidth)"),
              "%s window: a table wider than the window scrolls inside its box" % window)


def check_choice(b, site):
    """The heatmap's choices ask for their days and their colouring."""
    b.run("document.querySelector('[data-tage=\"7\"]').click()")
    ok = b.wait_for("document.querySelectorAll('#tage tbody tr').length === 7"
                    " && (document.getElementById('wochenbild').dataset.adresse || '').includes('tage=7')")
    check(ok, "7 Tage: seven days and their picture")
    b.run("document.querySelector('[data-nach=\"median\"]').click()")
    ok = b.wait_for("(document.getElementById('wochenbild').dataset.adresse || '').includes('tage=7&nach=median')")
    check(ok, "Median: the picture coloured by the median")
    check("7 Tage nach dem Median" in b.run("document.getElementById('wochenbild').alt"), "its alt text says so")
    check(b.run("document.getElementById('wochen-titel').textContent") == "Die letzten 7 Tage", "the heading names 7 days")
    check(b.run("location.search") == "?tage=7&nach=median", "the address keeps the choice")
    b.run("document.querySelector('[data-tage=\"30\"]').click(); document.querySelector('[data-nach=\"verlust\"]').click()")
    check(b.wait_for("document.querySelectorAll('#tage tbody tr').length === 30"), "back to 30 days")


def console_problems(b):
    return [line for line in b.console if "favicon.ico" not in line]


def check_page(b, site, day=None, known_spots=(), windows=WINDOWS):
    for window, width, height, mobile in windows:
        b.size(width, height, mobile)
        b.console.clear()
        b.go(site.base + ("/tag/" + day if day else "/"))
        check_texts(b, site, day)
        check_picture(b, site, "tagbild", window, known_spots)
        check_picture(b, site, "wochenbild", window)
        check_layout(b, window, width)
        check(b.run("[...document.images].filter(i => i.getClientRects().length)"
                    ".every(i => i.complete && i.naturalWidth > 0)"), "%s window: no empty or broken picture shown" % window)
        check(console_problems(b) == [], "%s window: no console message (CSP, script): %s" % (window, console_problems(b)))


def check_headers(site):
    for path in ("/", "/seite.js", "/api/stand"):
        _, headers, _ = site.get(path)
        csp = headers.get("Content-Security-Policy", "")
        check("script-src 'self'" in csp and "default-src 'none'" in csp, "%s carries the strict CSP" % path)


def latest_text(stand):
    latest = stand["letzte"]
    return (moment(latest["zeit"], stand["heute"]) + " · " + (ms(latest["ms"]) if latest["ok"] else "keine Antwort")
            + (" – " + latest["status"] if latest["status"] else ""))


def check_follows(b, site, change):
    """The page follows a new measurement without a reload: change() makes one; the page then
    shows the state and the latest outcome of the program's newest measurement, and the day's
    newest picture."""
    b.size(1280, 900, False)
    b.go(site.base + "/")
    b.wait_for("document.getElementById('tagbild').dataset.adresse")
    b.run("window.seitenZeichen = 1")  # gone if the page were loaded again
    # Every moment a shown picture would be empty: a picture put in before it had loaded, or a
    # shown picture given a new address or hidden.
    b.run("""window.blinken = [];
        new MutationObserver(changes => { for (const c of changes) {
          if (c.type === 'attributes' && c.target.tagName === 'IMG' && c.target.isConnected && !c.target.hidden)
            blinken.push(c.attributeName + ' of ' + c.target.id + ' changed while shown');
          for (const n of c.addedNodes) if (n.tagName === 'IMG' && !(n.complete && n.naturalWidth > 0))
            blinken.push(n.id + ' put in before it had loaded');
        } }).observe(document.body, {subtree: true, childList: true, attributes: true, attributeFilter: ['src', 'hidden']})""")
    first = site.json("/api/stand")["nummer"]
    before = b.run("document.getElementById('letzte').textContent")
    change()

    def latest():
        stand = site.json("/api/stand")
        shown = b.run("[document.getElementById('letzte').textContent, document.getElementById('zustand').textContent]")
        return stand["nummer"] > first and shown == [latest_text(stand), stand["zustandText"]], shown
    ok, shown = eventually(latest, 15)
    check(ok, "the latest outcome and the state follow the new measurement (before %r, now %r)" % (before, shown))

    def picture():
        bild = site.json("/api/tag/" + site.json("/api/stand")["heute"])["bild"]
        shown = b.run("(i => i.complete && i.dataset.adresse)(document.getElementById('tagbild'))")
        return shown == bild, shown
    check(eventually(picture, 15)[0], "the day's picture is swapped for the new one")
    check(b.run("blinken") == [], "no picture went blank meanwhile: %s" % b.run("blinken"))
    check(b.run("window.seitenZeichen") == 1, "without loading the page again")


def check_past_day(b, site, day, known_spots=()):
    check_page(b, site, day, known_spots, WINDOWS[-1:])
    check(b.run("document.getElementById('tag-titel').textContent").endswith(
        datetime.date.fromisoformat(day).strftime(" %Y")), "the day's heading names the day")
    check(not b.run("document.getElementById('folgetag').hidden"), "a past day links to the day after it")


# ---- Against the stand-in ----
def run_fixture(resources):
    import fixture_data
    import fixture_server
    folder = tempfile.mkdtemp(prefix="echolotse-fixture-")
    today = datetime.date.today()
    fixture_data.write(folder, today)
    server = fixture_server.make_server(0, folder, resources)
    port = server.server_address[1]
    threading.Thread(target=server.serve_forever, daemon=True).start()
    site = Site("http://127.0.0.1:%d" % port)
    b = browser.Browser()
    try:
        check_headers(site)
        outage = [(m, 20, fixture_data.RED) for m in (fixture_data.OUTAGE[0] + 5, fixture_data.OUTAGE[1] - 5)]
        outage += [(720, fixture_data.DAY_HEIGHT - 5, fixture_data.GREEN), (720, 10, fixture_data.WHITE)]
        check_page(b, site, None, outage)
        check_past_day(b, site, (today - datetime.timedelta(days=1)).isoformat(), outage)
        check_choice(b, site)

        check_follows(b, site, lambda: fixture_data.write(folder, today, number=1001,
                                                          text="Echolotse: wieder gut nach 2 min 00 s"))

        # Midnight under the page of today's date: the day is asked for again and becomes a past
        # day with a link to the next one.
        b.go(site.base + "/tag/" + today.isoformat())
        check(b.wait_for("document.getElementById('tag-titel').textContent.startsWith('Heute')"), "today's page says Heute")
        fixture_data.write(folder, today + datetime.timedelta(days=1), number=1002)
        check(b.wait_for("(a => !a.hidden && a.getAttribute('href') === '/')(document.getElementById('folgetag'))"
                         " && !document.getElementById('tag-titel').textContent.startsWith('Heute')", 15),
              "after midnight the day's page links to the new today")
        fixture_data.write(folder, today, number=1003)

        # One part the program cannot give (an answer that is no JSON): the rest of the page is
        # there, no word of a lost connection, and the part comes once it can be had.
        with open(os.path.join(folder, "strecke.json"), "wb") as f:
            f.write(b"<html>")
        b.go(site.base + "/")
        b.run("window.verbindungWeg = 0; new MutationObserver(() => verbindungWeg += !document.getElementById('verbindung')"
              ".hidden).observe(document.getElementById('verbindung'), {attributes: true})")
        check(b.wait_for("document.querySelectorAll('#stunden tbody tr').length === 24"), "the page without the path's part")
        fixture_data.write(folder, today, number=1004)
        check(b.wait_for("!document.getElementById('strecke').hidden", 15), "the path's part comes once it can be had")
        check(b.run("verbindungWeg") == 0 and b.run("document.getElementById('verbindung').hidden"),
              "one missing part is no lost connection")

        # The program goes away: a calm line, and the page comes back by itself when it returns.
        server.shutdown()
        server.server_close()
        check(b.wait_for("!document.getElementById('verbindung').hidden", 15)
              and b.run("document.getElementById('verbindung').textContent") == NO_CONNECTION,
              "without the program: \"%s\"" % NO_CONNECTION)
        server = fixture_server.make_server(port, folder, resources)
        threading.Thread(target=server.serve_forever, daemon=True).start()
        check(b.wait_for("document.getElementById('verbindung').hidden", 15), "the line goes once the program answers again")
        b.console.clear()
        # A day without a log: no figures, no outages, the picture still there.
        empty_day = (today - datetime.timedelta(days=40)).isoformat()
        b.go(site.base + "/tag/" + empty_day)
        check(b.wait_for("document.getElementById('tagzahlen').textContent === 'Messungenkeine an diesem Tag'"),
              "a day without a log says so")
        check(not b.run("document.getElementById('keine-ausfaelle').hidden"), "a day without a log has no outages")
        # A day whose picture cannot be had: no empty frame in its place.
        broken_day = (today - datetime.timedelta(days=41)).isoformat()
        with open(os.path.join(folder, "tag", broken_day + ".json"), "w") as f:
            json.dump(dict(fixture_data.day_json(broken_day, 1002), bild="/bild/tag/fehlt.png"), f)
        b.go(site.base + "/tag/" + broken_day)
        check(b.wait_for("document.querySelectorAll('#ausfaelle tbody tr').length === 2"), "the day's figures are there")
        check(b.run("document.getElementById('tagbild').getClientRects().length") == 0,
              "a picture that cannot be had leaves no empty frame")
    finally:
        b.close()
        server.shutdown()
        server.server_close()
        subprocess.call(["rm", "-rf", folder])
    return 1 if failures else 0


# ---- Against the program ----
def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def log_name(host, day):
    return "%s@%s-PINGPROTOKOLL.CSV" % (host.upper(), day.strftime("%Y.%m.%d"))


def write_log(path, rows):
    """A day log as the program writes it: (second of day, interval, ms) rows, 1000 a failure."""
    with open(path, "wb") as f:
        f.write(b"Time,TimeInSec,IntervalInSec,PingInMilliSec\r\n")
        for second, interval, value in rows:
            f.write(b"%02d:%02d:%02d,%d,%d,%d\r\n" % (second // 3600, second // 60 % 60, second % 60, second, interval, value))


# The planted failures of a day: three runs, each long enough to be columns of its own in the
# day chart, and a gap without rows.
PLANTED_FAILURES = [(3 * 3600 + 600, 3 * 3600 + 2400), (9 * 3600 + 300, 9 * 3600 + 1500), (14 * 3600 + 300, 14 * 3600 + 900)]
PLANTED_GAP = (20 * 3600, 20 * 3600 + 1800)
FAILURE_BLUE = (0, 0, 255)  # the day chart's bar of a failure


def planted_day(until_second):
    """A measurement a minute up to until_second: 12 to 14 ms, failures in PLANTED_FAILURES,
    no rows in PLANTED_GAP."""
    rows = []
    for second in range(0, min(until_second, 86400), 60):
        if PLANTED_GAP[0] <= second < PLANTED_GAP[1]:
            continue
        failed = any(begin <= second < end for begin, end in PLANTED_FAILURES)
        rows.append((second, 60, 1000 if failed else 12 + second // 60 % 3))
    return rows


def check_failure_columns(b, site):
    """The day chart of the page's day holds the planted failures as blue columns at their times
    of day: three runs whose middles lie on one straight line of time against x, on the screen
    as in the served picture."""
    served, shot, scale = picture_of(b, site, "tagbild")
    if served is None:
        return
    columns = [x for x in range(served.width) if any(served.pixel(x, y) == FAILURE_BLUE for y in range(served.height))]
    runs = []
    for x in columns:
        if runs and x - runs[-1][-1] <= 2:  # an hour line may cut a run
            runs[-1].append(x)
        else:
            runs.append([x])
    middles = [(run[0] + run[-1]) / 2 for run in runs]
    if not check(len(middles) == len(PLANTED_FAILURES), "the day chart shows %d runs of failures (columns %s)"
                 % (len(PLANTED_FAILURES), [(r[0], r[-1]) for r in runs])):
        return
    times = [(begin + end) / 2 for begin, end in PLANTED_FAILURES]
    per_second = (middles[2] - middles[0]) / (times[2] - times[0])
    expected = middles[0] + per_second * (times[1] - times[0])
    check(per_second > 0 and per_second * 86400 <= served.width and abs(expected - middles[1]) <= 2,
          "the failures lie at their times of day (09:15 at x %.1f, expected %.1f)" % (middles[1], expected))
    for run, middle in zip(runs, middles):
        x = min(run, key=lambda column: abs(column - middle))
        blue_rows = [y for y in range(served.height) if served.pixel(x, y) == FAILURE_BLUE]
        have = shot.pixel(int((x + 0.5) * scale[0]), int((blue_rows[len(blue_rows) // 2] + 0.5) * scale[1]))
        check(have[2] > 200 and have[0] < 60 and have[1] < 60, "on the screen the failure at x %d is blue: %s" % (x, have))


def run_program(program, source):
    if not os.path.isdir(os.path.join(source, "src", "web")):
        print("web_page_program: skipped, this program has no web server yet (no src/web in %s)" % source)
        return SKIP
    if os.environ.get("WEB_PAGE_INSIDE_NAMESPACE") != "1":
        if os.geteuid() != 0 or subprocess.call(["unshare", "-n", "-m", "true"]) != 0:
            print("web_page_program: skipped, no network namespace (root needed)")
            return SKIP
        return subprocess.call(["unshare", "-n", "-m", "--", "bash", os.path.join(HERE, "..", "e2e", "netns_exec.sh"),
                                "net.ipv4.ping_group_range=0 2147483647", "--",
                                "env", "WEB_PAGE_INSIDE_NAMESPACE=1", sys.executable] + sys.argv)
    work = tempfile.mkdtemp(prefix="echolotse-web-")
    folder = os.path.join(work, "Echolotse")
    os.makedirs(os.path.join(work, "home"))
    os.makedirs(folder)
    subprocess.check_call(["cp", program, os.path.join(folder, "echolotse")])
    port = free_port()

    def settings(host, path_trace=0):
        with open(os.path.join(folder, "Echolotse.ini"), "wb") as f:
            f.write(b"[Options]\r\nInterval=3\r\nServer=%s\r\nMetricsPort=%d\r\nPingOnStartup=1\r\nPathTrace=%d\r\n"
                    % (host.encode(), port, path_trace))

    host = "127.0.0.1"
    today = datetime.date.today()
    now = datetime.datetime.now()
    yesterday = today - datetime.timedelta(days=1)
    write_log(os.path.join(folder, log_name(host, yesterday)), planted_day(86400))
    # Today's log up to two minutes ago; the program appends its own rows behind them.
    write_log(os.path.join(folder, log_name(host, today)), planted_day(now.hour * 3600 + now.minute * 60 - 120))
    for back in range(2, 9):
        day = today - datetime.timedelta(days=back)
        write_log(os.path.join(folder, log_name(host, day)), planted_day(86400)[back * 7:])
    settings(host)
    env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS")}
    env["HOME"] = os.path.join(work, "home")
    with open(os.path.join(work, "stderr.txt"), "wb") as err:
        process = subprocess.Popen([os.path.join(folder, "echolotse"), "--headless"], cwd=work, env=env,
                                   stdout=subprocess.DEVNULL, stderr=err)
    site = Site("http://127.0.0.1:%d" % port)
    b = None
    try:
        def up():
            try:
                return site.json("/api/stand").get("letzte") is not None, ""
            except (OSError, ValueError):
                return False, ""
        if not check(eventually(up, 20)[0], "the program answers /api/stand with a measurement"):
            return 1
        b = browser.Browser()
        check_headers(site)
        check_page(b, site)
        check_past_day(b, site, yesterday.isoformat())
        check_failure_columns(b, site)
        check_choice(b, site)
        check_follows(b, site, lambda: None)  # the program measures every five seconds

        # The path, traced once PathTrace=1 is read at SIGHUP: on loopback one hop, its verdict
        # and its row on the page (the path's part appears without a reload).
        settings(host, path_trace=1)
        process.send_signal(1)
        # At five seconds a round, the first minutes' counts carry no verdict yet: that is
        # what the page says then.
        calm = "Noch kein Urteil: zu wenige Antworten"
        check(eventually(lambda: (site.json("/api/strecke").get("urteil") == calm, ""), 30)[0],
              "the path traced on /api/strecke: %s" % site.json("/api/strecke"))
        check(b.wait_for("document.getElementById('urteil').textContent === %s" % json.dumps(calm), 20),
              "the path's verdict on the page")
        check(b.wait_for("[...document.querySelectorAll('#hops td')].some(c => c.textContent === '127.0.0.1')", 10),
              "the loopback hop in the path's table")
        check(b.wait_for("!document.getElementById('streckenbild').hidden && "
                         "document.getElementById('streckenbild').naturalWidth > 0", 20),
              "the path's picture on the page")

        # A hostile host name from the settings, read again at SIGHUP: shown as text, no script.
        hostile = "<img src=x onerror=document.title=42>"
        settings(hostile)
        process.send_signal(1)
        b.go(site.base + "/")
        check(b.wait_for("document.getElementById('host').textContent === %s" % json.dumps(hostile), 20),
              "the hostile host name is shown as text")
        check(b.run("document.title") == "Echolotse – " + hostile, "no script of the host name ran")
        check(b.run("document.querySelectorAll('img:not([id])').length") == 0, "no picture made from the host name")
        check(console_problems(b) == [], "no console message: %s" % console_problems(b))
    finally:
        if b:
            b.close()
        process.terminate()
        try:
            process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            process.kill()
        if failures:
            with open(os.path.join(work, "stderr.txt"), errors="replace") as f:
                print("the program's standard error (last lines):\n" + "".join(f.readlines()[-20:]))
        subprocess.call(["rm", "-rf", work])
    return 1 if failures else 0


def main():
    if len(sys.argv) < 3 or sys.argv[1] not in ("fixture", "program"):
        print(__doc__)
        return 2
    if subprocess.call(["sh", "-c", "command -v chromium >/dev/null"]) != 0:
        print("skipped: no chromium (scripts/install-deps.sh test)")
        return SKIP
    status = run_fixture(os.path.abspath(sys.argv[2])) if sys.argv[1] == "fixture" else \
        run_program(os.path.abspath(sys.argv[2]), os.path.abspath(sys.argv[3]))
    if failures:
        print("%d checks failed:\n  " % len(failures) + "\n  ".join(failures))
    return status


if __name__ == "__main__":
    sys.exit(main())

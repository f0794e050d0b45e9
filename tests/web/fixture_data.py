"""Fixture answers for the page: the JSON of /api/… and the pictures of /bild/…, as files in a
folder, for a host with a hostile name, a day with two planted outages (03:10–03:40, wholly
failed, and one minute at 14:02:30) and weeks with gaps and a bad day."""
import datetime
import json
import os
import random

from png_pixels import write_png

HOSTILE_HOST = "<img src=x onerror=\"document.title='XSS'\">"
HOSTILE_TEXT = "<script>document.title='XSS'</script> antwortet nicht"
DAY_WIDTH, DAY_HEIGHT = 1440, 160  # one column per minute
OUTAGE = (3 * 60 + 10, 3 * 60 + 40)  # minutes of the long planted outage
RED, GREEN, WHITE = (200, 30, 30), (40, 150, 60), (255, 255, 255)
MEASURED_MINUTES = 1000  # today's measurements, one a minute from midnight


def iso(day, second):
    return "%sT%02d:%02d:%02d+01:00" % (day, second // 3600, second // 60 % 60, second % 60)


def day_json(day, number, measured=MEASURED_MINUTES, planted=True):
    hours = []
    for hour in range(24):
        count = max(0, min(60, measured - hour * 60))
        failures = 0
        if planted and count:
            failures = sum(1 for m in range(hour * 60, hour * 60 + count) if OUTAGE[0] <= m < OUTAGE[1])
            failures += 1 if hour == 14 else 0
        hours.append({"stunde": hour, "messungen": count, "fehler": failures,
                      "verlustProzent": round(100.0 * failures / count, 2) if count else None,
                      "medianMs": (12.0 if hour % 2 else 12.5) if count else None})
    measurements = sum(h["messungen"] for h in hours)
    failures = sum(h["fehler"] for h in hours)
    outages = []
    if planted:
        outages = [
            {"beginn": iso(day, OUTAGE[0] * 60), "ende": iso(day, OUTAGE[1] * 60),
             "dauerSekunden": (OUTAGE[1] - OUTAGE[0]) * 60, "text": HOSTILE_TEXT},
            {"beginn": iso(day, 14 * 3600 + 150), "ende": iso(day, 14 * 3600 + 210),
             "dauerSekunden": 60, "text": "keine Antwort in 500 ms"},
        ]
    return {
        "datum": day, "host": HOSTILE_HOST, "messungen": measurements, "fehler": failures,
        "verfuegbarkeitProzent": round(100.0 * (measurements - failures) / measurements, 2) if measurements else None,
        "verlustProzent": round(100.0 * failures / measurements, 2) if measurements else None,
        "medianMs": 12.0 if measurements else None, "p95Ms": 20.5 if measurements else None,
        "jitterMs": 1.2 if measurements else None, "ausfaelle": outages, "stunden": hours,
        "bild": "/bild/tag/%s.png?v=%d" % (day, number),
    }


def empty_day_json(day, number):
    return dict(day_json(day, number, measured=0, planted=False), messungen=0, fehler=0)


def stand_json(day, number, text):
    return {
        "host": HOSTILE_HOST, "messung": True, "zustand": "schlecht",
        "zustandText": text, "verlustProzent": 3.1, "nummer": number, "heute": day,
        "letzte": {"zeit": iso(day, MEASURED_MINUTES * 60 - 60 + number % 60), "ok": True, "ms": 12,
                   "status": "Antwort von 10.99.4.2"},
    }


def weeks_json(today, days, by, number):
    rng = random.Random(days)
    listing = []
    for back in range(days - 1, -1, -1):
        day = (today - datetime.timedelta(days=back)).isoformat()
        if back % 11 == 5:  # a day without a log
            listing.append({"datum": day, "messungen": 0, "verfuegbarkeitProzent": None,
                            "verlustProzent": None, "medianMs": None})
            continue
        loss = 12.5 if back == 2 else round(rng.random() * 0.4, 2)
        listing.append({"datum": day, "messungen": 1440, "verfuegbarkeitProzent": round(100 - loss, 2),
                        "verlustProzent": loss, "medianMs": round(11 + rng.random() * 3, 1)})
    return {"tage": days, "nach": by, "liste": listing,
            "bild": "/bild/wochen.png?tage=%d&nach=%s&v=%d" % (days, by, number)}


PATH = {
    "aktiv": True, "host": HOSTILE_HOST, "ziel": "10.99.4.2",
    "urteil": "Verlust ab Hop 3: die Strecke hinter 10.99.2.1 verliert Pakete",
    "hops": [
        {"hop": 1, "adresse": "10.99.1.1", "name": "router.fritz.box", "verlustProzent": 0.0, "gesendet": 60,
         "letzteMs": 1.0, "mittelMs": 1.2, "besteMs": 0.8, "schlechtesteMs": 3.0, "jitterMs": 0.3, "stumm": False},
        {"hop": 2, "adresse": "10.99.2.1", "name": "", "verlustProzent": 0.0, "gesendet": 60,
         "letzteMs": 8.0, "mittelMs": 8.4, "besteMs": 7.9, "schlechtesteMs": 11.0, "jitterMs": 0.6, "stumm": False},
        {"hop": 3, "adresse": "", "name": "", "verlustProzent": 100.0, "gesendet": 60,
         "letzteMs": None, "mittelMs": None, "besteMs": None, "schlechtesteMs": None, "jitterMs": None, "stumm": True},
        {"hop": 4, "adresse": "10.99.4.2", "name": HOSTILE_HOST, "verlustProzent": 3.33, "gesendet": 60,
         "letzteMs": 12.0, "mittelMs": 12.6, "besteMs": 11.0, "schlechtesteMs": 31.0, "jitterMs": 1.5, "stumm": False},
    ],
    "bild": "/bild/strecke.png?v=1",
}


def day_picture(planted):
    """The day's picture: a green bar a measured minute, red columns for the planted outage."""
    def row(y):
        colours = []
        for x in range(DAY_WIDTH):
            if x >= MEASURED_MINUTES:
                colours.append(WHITE)
            elif planted and OUTAGE[0] <= x < OUTAGE[1]:
                colours.append(RED)
            else:
                colours.append(GREEN if y >= DAY_HEIGHT - 40 else WHITE)
        return b"".join(bytes(c) for c in colours)
    bar, top = row(DAY_HEIGHT - 1), row(0)
    return write_png(DAY_WIDTH, DAY_HEIGHT, row=lambda y: bar if y >= DAY_HEIGHT - 40 else top)


def weeks_picture(days):
    cell = max(2, 720 // days)
    line = b"".join(bytes(RED if x // cell == days - 3 else GREEN) for x in range(days * cell))
    return write_png(days * cell, 24 * 6, row=lambda y: line)


def write(folder, today, number=1000, text=None):
    """Writes the fixture for today (a date) into folder; the day before today has the same
    planted outages, two days back has a bad day."""
    day = today.isoformat()
    text = text or "Echolotse: %s – 3 %% Verlust in den letzten 10 Minuten" % HOSTILE_HOST
    os.makedirs(os.path.join(folder, "tag"), exist_ok=True)
    os.makedirs(os.path.join(folder, "bild"), exist_ok=True)

    def put(name, data):
        path = os.path.join(folder, name)
        with open(path + ".neu", "wb") as f:
            f.write(data if isinstance(data, bytes) else json.dumps(data, ensure_ascii=False).encode())
        os.replace(path + ".neu", path)  # a reader sees the old file or the new one, never half

    yesterday = (today - datetime.timedelta(days=1)).isoformat()
    put("tag/%s.json" % day, day_json(day, number))
    put("tag/%s.json" % yesterday, day_json(yesterday, number, measured=1440))
    put("bild/tag-%s.png" % day, day_picture(True))
    put("bild/tag-%s.png" % yesterday, day_picture(True))
    for days in (7, 30, 90, 365):
        for by in ("verlust", "median"):
            put("wochen-%d-%s.json" % (days, by), weeks_json(today, days, by, number))
        put("bild/wochen-%d.png" % days, weeks_picture(days))
    put("strecke.json", PATH)
    put("bild/strecke.png", write_png(600, 120, row=lambda y: bytes(GREEN if y > 60 else WHITE) * 600))
    put("stand.json", stand_json(day, number, text))  # last: a new number means all is there

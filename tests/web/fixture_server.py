#!/usr/bin/env python3
"""A stand-in for the program's web server while the page is built and tested: serves the
page's three files and the fixture answers of a folder (fixture_data.py) at the program's
addresses, with the program's headers.

    fixture_server.py [--port 8080] [--folder DIR] [--resources resources/web]

Without --folder it writes a fixture for today into a temp folder. The folder is read again for
every request, so a test changes the answers by writing its files."""
import argparse
import datetime
import http.server
import json
import os
import re
import sys
import tempfile
import urllib.parse

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "support"))
import fixture_data  # noqa: E402

CSP = ("default-src 'none'; script-src 'self'; style-src 'self'; img-src 'self'; connect-src 'self'; "
       "base-uri 'none'; form-action 'none'; frame-ancestors 'none'")
DAY = r"(\d{4}-\d{2}-\d{2})"
STATIC = {"/seite.js": ("seite.js", "text/javascript; charset=utf-8"),
          "/seite.css": ("seite.css", "text/css; charset=utf-8")}


def valid_day(text):
    try:
        return datetime.date.fromisoformat(text).isoformat() == text
    except ValueError:
        return False


class Handler(http.server.BaseHTTPRequestHandler):
    folder = resources = None

    def log_message(self, *args):
        pass

    def send(self, status, body, kind, extra=()):
        self.send_response(status)
        self.send_header("Content-Type", kind)
        self.send_header("Content-Length", str(len(body)))
        self.send_header("Content-Security-Policy", CSP)
        self.send_header("X-Content-Type-Options", "nosniff")
        self.send_header("Referrer-Policy", "no-referrer")
        self.send_header("Cache-Control", "no-cache")
        for name, value in extra:
            self.send_header(name, value)
        self.end_headers()
        if self.command != "HEAD":
            self.wfile.write(body)

    def json(self, status, data):
        self.send(status, json.dumps(data, ensure_ascii=False).encode(), "application/json; charset=utf-8")

    def file(self, name):
        try:
            with open(os.path.join(self.folder, name), "rb") as f:
                return f.read()
        except OSError:
            return None

    def page(self):
        with open(os.path.join(self.resources, "seite.htm"), "rb") as f:
            self.send(200, f.read(), "text/html; charset=utf-8")

    def not_found(self, path):
        if path.startswith("/api/"):
            self.json(404, {"fehler": "Unbekannte Adresse"})
        else:
            self.send(404, b"<!DOCTYPE html><title>Nicht gefunden</title><p>Nicht gefunden.", "text/html; charset=utf-8")

    def do_GET(self):
        address = urllib.parse.urlsplit(self.path)
        path, query = address.path, urllib.parse.parse_qs(address.query)
        if len(self.path) > 200 or ".." in path or "//" in path or "\\" in path or "%" in path:
            return self.not_found(path)
        one = lambda key: (query.get(key) or [""])[0]
        m = re.fullmatch(r"/tag/" + DAY, path)
        if path == "/" or (m and valid_day(m.group(1))):
            return self.page()
        if path in STATIC:
            name, kind = STATIC[path]
            with open(os.path.join(self.resources, name), "rb") as f:
                return self.send(200, f.read(), kind)
        if path == "/api/stand":
            return self.send(200, self.file("stand.json"), "application/json; charset=utf-8")
        if path == "/api/strecke":
            return self.send(200, self.file("strecke.json") or b'{"aktiv": false}', "application/json; charset=utf-8")
        m = re.fullmatch(r"/api/tag/" + DAY, path)
        if m and valid_day(m.group(1)):
            body = self.file("tag/%s.json" % m.group(1))
            if body is None:
                number = json.loads(self.file("stand.json"))["nummer"]
                return self.json(200, fixture_data.empty_day_json(m.group(1), number))
            return self.send(200, body, "application/json; charset=utf-8")
        if path == "/api/wochen":
            body = self.file("wochen-%s-%s.json" % (one("tage"), one("nach")))
            if one("tage") not in ("7", "30", "90", "365") or one("nach") not in ("verlust", "median") or body is None:
                return self.json(400, {"fehler": "tage: 7, 30, 90 oder 365; nach: verlust oder median"})
            return self.send(200, body, "application/json; charset=utf-8")
        m = re.fullmatch(r"/bild/tag/" + DAY + r"\.png", path)
        if m and valid_day(m.group(1)):
            body = self.file("bild/tag-%s.png" % m.group(1)) or fixture_data.day_picture(False)
            return self.send(200, body, "image/png")
        if path == "/bild/wochen.png" and one("tage") in ("7", "30", "90", "365"):
            return self.send(200, self.file("bild/wochen-%s.png" % one("tage")), "image/png")
        if path == "/bild/strecke.png":
            return self.send(200, self.file("bild/strecke.png"), "image/png")
        return self.not_found(path)

    def do_HEAD(self):
        self.do_GET()

    def refuse(self):
        self.send(405, b"", "text/plain", [("Allow", "GET, HEAD")])

    do_POST = do_PUT = do_DELETE = do_PATCH = do_OPTIONS = refuse


class Server(http.server.ThreadingHTTPServer):
    daemon_threads = True

    def handle_error(self, request, client_address):
        if not isinstance(sys.exc_info()[1], ConnectionError):  # a browser that stopped a load
            super().handle_error(request, client_address)


def make_server(port, folder, resources):
    handler = type("FixtureHandler", (Handler,), {"folder": folder, "resources": resources})
    return Server(("127.0.0.1", port), handler)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--port", type=int, default=8080)
    parser.add_argument("--folder")
    parser.add_argument("--resources", default=os.path.join(HERE, "..", "..", "resources", "web"))
    args = parser.parse_args()
    folder = args.folder or tempfile.mkdtemp(prefix="echolotse-fixture-")
    if not args.folder:
        fixture_data.write(folder, datetime.date.today())
    server = make_server(args.port, folder, os.path.abspath(args.resources))
    print("http://127.0.0.1:%d/ (fixture in %s)" % (server.server_address[1], folder), flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()

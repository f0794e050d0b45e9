"""A small driver for Debian's chromium over its DevTools protocol (python3 standard library
only): one headless browser, one tab, script results, console messages and screenshots."""
import base64
import json
import os
import re
import select
import shutil
import socket
import struct
import subprocess
import tempfile
import time
import urllib.parse


class WebSocket:
    """The client side of a WebSocket (RFC 6455): masked text frames out, whole messages in."""

    def __init__(self, url):
        address = urllib.parse.urlsplit(url)
        self.sock = socket.create_connection((address.hostname, address.port), timeout=30)
        key = base64.b64encode(os.urandom(16)).decode()
        self.sock.sendall(("GET %s HTTP/1.1\r\nHost: %s:%d\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                           "Sec-WebSocket-Key: %s\r\nSec-WebSocket-Version: 13\r\n\r\n"
                           % (address.path, address.hostname, address.port, key)).encode())
        answer = b""
        while b"\r\n\r\n" not in answer:
            more = self.sock.recv(4096)
            if not more:
                raise ConnectionError("the browser closed the connection")
            answer += more
        head, self.buffer = answer.split(b"\r\n\r\n", 1)
        if b" 101 " not in head.split(b"\r\n")[0]:
            raise ConnectionError("no WebSocket: " + head.decode(errors="replace"))

    def send(self, text):
        data, mask = text.encode(), os.urandom(4)
        head = bytes([0x81])
        if len(data) < 126:
            head += bytes([0x80 | len(data)])
        elif len(data) < 65536:
            head += bytes([0x80 | 126]) + struct.pack(">H", len(data))
        else:
            head += bytes([0x80 | 127]) + struct.pack(">Q", len(data))
        self.sock.sendall(head + mask + bytes(b ^ mask[i % 4] for i, b in enumerate(data)))

    def _take(self, n):
        while len(self.buffer) < n:
            more = self.sock.recv(1 << 20)
            if not more:
                raise ConnectionError("the browser closed the connection")
            self.buffer += more
        part, self.buffer = self.buffer[:n], self.buffer[n:]
        return part

    def receive(self, timeout):
        """The next whole message, or None when none came within timeout seconds."""
        if not self.buffer and not select.select([self.sock], [], [], timeout)[0]:
            return None
        message = b""
        while True:
            first, second = self._take(2)
            length = second & 0x7F
            if length == 126:
                length = struct.unpack(">H", self._take(2))[0]
            elif length == 127:
                length = struct.unpack(">Q", self._take(8))[0]
            payload = self._take(length)
            if first & 0x0F == 0x8:
                raise ConnectionError("the browser closed the WebSocket")
            if first & 0x0F in (0x9, 0xA):
                continue  # ping and pong carry nothing for us
            message += payload
            if first & 0x80:
                return message.decode()


class Browser:
    def __init__(self, width=1280, height=900):
        self.profile = tempfile.mkdtemp(prefix="echolotse-chromium-")
        self.process = subprocess.Popen(
            ["chromium", "--headless", "--no-sandbox", "--disable-gpu", "--no-first-run",
             "--no-default-browser-check", "--disable-extensions", "--disable-background-networking",
             "--disable-component-update", "--disable-sync", "--hide-scrollbars", "--mute-audio",
             "--remote-debugging-port=0", "--user-data-dir=" + self.profile,
             "--window-size=%d,%d" % (width, height), "about:blank"],
            stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
        url, seen, end = None, [], time.monotonic() + 30
        while url is None and time.monotonic() < end:
            line = self.process.stderr.readline()
            if not line:
                break
            seen.append(line)
            m = re.search(r"DevTools listening on (ws://\S+)", line)
            url = m.group(1) if m else None
        if url is None:
            self.close()
            raise RuntimeError("chromium gave no DevTools address:\n" + "".join(seen[-20:]))
        self.ws = WebSocket(url)
        self.next_id, self.events, self.console = 0, [], []
        target = self.call("Target.createTarget", {"url": "about:blank"})["targetId"]
        self.session = self.call("Target.attachToTarget", {"targetId": target, "flatten": True})["sessionId"]
        for domain in ("Page", "Runtime", "Log"):
            self.call(domain + ".enable", session=True)
        self.size(width, height, False)

    def close(self):
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        shutil.rmtree(self.profile, ignore_errors=True)

    def _note(self, event):
        method, params = event.get("method"), event.get("params", {})
        if method == "Runtime.consoleAPICalled":
            self.console.append("console.%s: %s" % (params["type"], " ".join(
                str(a.get("value", a.get("description", ""))) for a in params["args"])))
        elif method == "Runtime.exceptionThrown":
            details = params["exceptionDetails"]
            self.console.append("exception: %s" % details.get("exception", {}).get("description", details.get("text")))
        elif method == "Log.entryAdded":
            entry = params["entry"]
            self.console.append("%s %s: %s %s" % (entry["source"], entry["level"], entry["text"], entry.get("url", "")))
        self.events.append(event)

    def call(self, method, params=None, session=False, timeout=30):
        self.next_id += 1
        message = {"id": self.next_id, "method": method, "params": params or {}}
        if session:
            message["sessionId"] = self.session
        self.ws.send(json.dumps(message))
        end = time.monotonic() + timeout
        while time.monotonic() < end:
            raw = self.ws.receive(max(0.0, end - time.monotonic()))
            if raw is None:
                break
            answer = json.loads(raw)
            if answer.get("id") == self.next_id:
                if "error" in answer:
                    raise RuntimeError("%s: %s" % (method, answer["error"]))
                return answer.get("result", {})
            if "method" in answer:
                self._note(answer)
        raise TimeoutError(method + " got no answer")

    def size(self, width, height, mobile):
        self.call("Emulation.setDeviceMetricsOverride",
                  {"width": width, "height": height, "deviceScaleFactor": 1, "mobile": mobile}, session=True)

    def go(self, url):
        """Loads url and waits until its document has loaded."""
        self.run("window.echolotseAlteSeite = true")
        self.call("Page.navigate", {"url": url}, session=True)
        if not self.wait_for("document.readyState === 'complete' && !window.echolotseAlteSeite", 20):
            raise TimeoutError("the page did not load: " + url)

    def run(self, expression):
        """The value of a script expression in the page (awaited when it is a promise)."""
        result = self.call("Runtime.evaluate", {"expression": expression, "returnByValue": True,
                                                "awaitPromise": True}, session=True)
        if "exceptionDetails" in result:
            raise RuntimeError("script failed: %s" % result["exceptionDetails"])
        return result["result"].get("value")

    def wait_for(self, expression, seconds=10):
        """Waits until the expression is true in the page; returns whether it came true."""
        end = time.monotonic() + seconds
        while True:
            try:
                if self.run(expression):
                    return True
            except RuntimeError:
                pass  # the page is between two documents
            if time.monotonic() >= end:
                return False
            raw = self.ws.receive(0.1)  # notes events meanwhile, waits at most a tenth of a second
            if raw is not None and "method" in json.loads(raw):
                self._note(json.loads(raw))

    def screenshot(self, clip):
        """PNG bytes of the page's region clip = (x, y, width, height) in CSS pixels."""
        x, y, w, h = clip
        result = self.call("Page.captureScreenshot", {
            "format": "png", "captureBeyondViewport": True,
            "clip": {"x": x, "y": y, "width": w, "height": h, "scale": 1}}, session=True)
        return base64.b64decode(result["data"])

#!/usr/bin/python3
"""Hostile clients against the metrics page on 127.0.0.1:PORT, bounded in count and time:
a connection that sends nothing, one that sends 1 MB, and 1000 connections from one address.
After each, a plain GET must still be answered. Prints one line per step; exits non-zero on
the first step after which /metrics did not answer."""
import socket
import sys
import time

port = int(sys.argv[1])


def get_metrics(source="127.0.0.1"):
    with socket.create_connection(("127.0.0.1", port), timeout=10,
                                  source_address=(source, 0)) as s:
        s.sendall(b"GET /metrics HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n")
        data = b""
        deadline = time.monotonic() + 10
        while time.monotonic() < deadline:
            chunk = s.recv(65536)
            if not chunk:
                break
            data += chunk
            if b"echolotse_measurements_total" in data and data.endswith(b"\n"):
                break
        return data.startswith(b"HTTP/1.1 200") and b"echolotse_measurements_total" in data


def step(name, ok):
    print(("ok   " if ok else "FAIL ") + name, flush=True)
    if not ok:
        sys.exit(1)


silent = socket.create_connection(("127.0.0.1", port), timeout=10)
step("GET beside a silent connection", get_metrics())

big = socket.create_connection(("127.0.0.1", port), timeout=10)
sent = 0
try:
    big.sendall(b"GET /metrics HTTP/1.1\r\nX-Pad: ")
    chunk = b"a" * 65536
    while sent < 1024 * 1024:
        big.sendall(chunk)
        sent += len(chunk)
except OSError:
    pass  # the server closed the connection: what it should do
step("GET after a 1 MB request (%d bytes went out)" % sent, get_metrics())
big.close()

# One client address gets a burst and then a share a second of new connections; beyond it, its
# oldest silent connections make room for its new ones (or a new one is reset at once): the
# crowd never holds more than the server's bound, and another address is still served.
crowd = []
reset = 0
for _ in range(1000):
    try:
        crowd.append(socket.create_connection(("127.0.0.1", port), timeout=10))
    except ConnectionResetError:
        reset += 1
    except OSError:
        break
step("1000 connections tried (%d opened, %d reset at once)" % (len(crowd), reset),
     len(crowd) + reset == 1000)
step("GET from another address while the crowd holds its connections",
     get_metrics("127.0.0.2"))
for s in crowd:
    s.close()
silent.close()

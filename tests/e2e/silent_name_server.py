#!/usr/bin/env python3
# A name server that never answers: binds UDP and TCP port 53 on 127.0.0.1 inside the test's
# private network namespace, reads every query and drops it, and counts the queries in a file.
# Ends when its parent (the program it was started beside) ends, or after a time limit.
#
#   silent_name_server.py <count-file>
import os
import select
import socket
import sys
import time

count_file = sys.argv[1]
parent = os.getppid()
udp = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
udp.bind(("127.0.0.1", 53))
tcp = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
tcp.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
tcp.bind(("127.0.0.1", 53))
tcp.listen(8)
held = []  # TCP connections are accepted and left without an answer
queries = 0
with open(count_file, "w") as f:
    f.write("0\n")
deadline = time.monotonic() + 600
while os.getppid() == parent and time.monotonic() < deadline:
    ready, _, _ = select.select([udp, tcp], [], [], 0.5)
    for sock in ready:
        if sock is udp:
            udp.recvfrom(4096)
        else:
            conn, _ = tcp.accept()
            held.append(conn)
        queries += 1
        with open(count_file + ".new", "w") as f:
            f.write("%d\n" % queries)
        os.replace(count_file + ".new", count_file)

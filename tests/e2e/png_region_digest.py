#!/usr/bin/env python3
# Prints a digest of the pixels of one rectangle of a PNG file (8-bit RGB or RGBA, not
# interlaced, as the screenshot helper writes them), so that two shots can be compared there.
#
#   png_region_digest.py <file.png> <x> <y> <w> <h>
import hashlib
import struct
import sys
import zlib

path, x, y, w, h = sys.argv[1], *map(int, sys.argv[2:6])
data = open(path, "rb").read()
assert data[:8] == b"\x89PNG\r\n\x1a\n", "not a PNG file"
pos, idat, width = 8, b"", 0
while pos < len(data):
    length, kind = struct.unpack(">I4s", data[pos:pos + 8])
    body = data[pos + 8:pos + 8 + length]
    if kind == b"IHDR":
        width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", body)
        assert depth == 8 and colour in (2, 6) and interlace == 0, "unsupported PNG form"
        channels = 3 if colour == 2 else 4
    elif kind == b"IDAT":
        idat += body
    pos += 12 + length
raw = zlib.decompress(idat)
stride = width * channels
# Each filter looks only left and up: the columns right of the rectangle are not needed.
used = (x + w) * channels
rows, previous, at = [], bytearray(used), 0
for _ in range(min(height, y + h)):
    kind, line = raw[at], bytearray(raw[at + 1:at + 1 + used])
    at += 1 + stride
    for i in range(used):
        left = line[i - channels] if i >= channels else 0
        up = previous[i]
        corner = previous[i - channels] if i >= channels else 0
        if kind == 1:
            line[i] = (line[i] + left) & 0xFF
        elif kind == 2:
            line[i] = (line[i] + up) & 0xFF
        elif kind == 3:
            line[i] = (line[i] + (left + up) // 2) & 0xFF
        elif kind == 4:
            p = left + up - corner
            pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
            pred = left if pa <= pb and pa <= pc else (up if pb <= pc else corner)
            line[i] = (line[i] + pred) & 0xFF
    rows.append(line)
    previous = line
digest = hashlib.sha1()
for line in rows[y:y + h]:
    digest.update(bytes(line[x * channels:(x + w) * channels]))
print(digest.hexdigest())

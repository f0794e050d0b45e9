#!/usr/bin/env python3
# Prints a digest of the pixels of one rectangle of a PNG file (8-bit RGB or RGBA, not
# interlaced, as the screenshot helper writes them), so that two shots can be compared there.
#
#   png_region_digest.py <file.png> <x> <y> <w> <h>
import hashlib
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from png_pixels import read_png  # noqa: E402

path, x, y, w, h = sys.argv[1], *map(int, sys.argv[2:6])
with open(path, "rb") as f:
    picture = read_png(f.read(), first_columns=x + w, first_rows=y + h)
assert picture.channels in (3, 4), "unsupported PNG form"
digest = hashlib.sha1()
for line in picture.rows[y:y + h]:
    digest.update(bytes(line[x * picture.channels:(x + w) * picture.channels]))
print(digest.hexdigest())

"""PNG pictures for the tests without any library: writing RGB pictures for the fixture and reading the
8-bit pictures a browser's screenshot or the program's renderers give."""
import struct
import zlib


def write_png(width, height, pixel=None, row=None):
    """PNG bytes of an RGB picture; pixel(x, y) gives (r, g, b), or row(y) a whole row's bytes
    (the quicker way for large pictures of few kinds of row)."""
    raw = bytearray()
    for y in range(height):
        raw.append(0)
        raw.extend(row(y) if row else b"".join(bytes(pixel(x, y)) for x in range(width)))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(bytes(raw), 6))
            + chunk(b"IEND", b""))


class Picture:
    """A decoded picture: width, height and pixel(x, y) -> (r, g, b)."""

    def __init__(self, width, height, channels, rows):
        self.width, self.height, self.channels, self.rows = width, height, channels, rows

    def pixel(self, x, y):
        row, i = self.rows[y], x * self.channels
        if self.channels <= 2:
            return (row[i], row[i], row[i])
        return (row[i], row[i + 1], row[i + 2])


def read_png(data, first_columns=None, first_rows=None):
    """Decodes a non-interlaced 8-bit grey, RGB, grey+alpha, RGBA or palette PNG; only its
    first_columns and first_rows when given (each filter looks only left and up, so the rest is not needed)."""
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError("not a PNG")
    pos, idat, palette = 8, bytearray(), None
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        pos += 12 + length
        if kind == b"IHDR":
            width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", body)
        elif kind == b"PLTE":
            palette = [tuple(body[i:i + 3]) for i in range(0, len(body), 3)]
        elif kind == b"IDAT":
            idat += body
        elif kind == b"IEND":
            break
    if depth != 8 or interlace:
        raise ValueError("only 8-bit non-interlaced pictures")
    channels = {0: 1, 2: 3, 3: 1, 4: 2, 6: 4}[colour]
    raw = zlib.decompress(bytes(idat))
    stride = width * channels
    used = min(width, first_columns or width) * channels
    wanted, rows, previous, pos = min(height, first_rows or height), [], bytearray(used), 0
    for _ in range(wanted):
        kind, line = raw[pos], bytearray(raw[pos + 1:pos + 1 + used])
        pos += 1 + stride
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
                predictor = left if pa <= pb and pa <= pc else (up if pb <= pc else corner)
                line[i] = (line[i] + predictor) & 0xFF
        rows.append(line)
        previous = line
    if colour == 3:
        rows = [bytearray(b for index in row for b in palette[index]) for row in rows]
        channels = 3
    return Picture(used // channels, wanted, channels, rows)

#!/usr/bin/env python3
"""Compares two screenshots of the same frame pixel by pixel.

  bench/compare_frames.py A.png B.png [tolerance]

Prints the largest difference of a channel, the mean difference, how many pixels differ at all
and the share of pixels whose every channel lies within the tolerance (24 by default, as the
battle's golden picture allows). Exits 1 when the sizes differ or a file is no 8-bit RGB(A) PNG.
"""
import struct
import sys
import zlib


def read_png(path):
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError(path + ": not a PNG")
    pos, idat, width, height, kind = 8, b"", 0, 0, 0
    while pos < len(data):
        length, tag = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        pos += 12 + length
        if tag == b"IHDR":
            width, height, depth, kind, _, _, interlace = struct.unpack(">IIBBBBB", body)
            if depth != 8 or kind not in (2, 6) or interlace != 0:
                raise ValueError(path + ": only 8-bit RGB or RGBA without interlace is read")
        elif tag == b"IDAT":
            idat += body
        elif tag == b"IEND":
            break
    channels = 3 if kind == 2 else 4
    raw = zlib.decompress(idat)
    stride = width * channels
    rows, previous = [], bytearray(stride)
    for y in range(height):
        start = y * (stride + 1)
        kind_of_filter = raw[start]
        line = bytearray(raw[start + 1:start + 1 + stride])
        for i in range(stride):
            left = line[i - channels] if i >= channels else 0
            up = previous[i]
            corner = previous[i - channels] if i >= channels else 0
            if kind_of_filter == 1:
                line[i] = (line[i] + left) & 0xFF
            elif kind_of_filter == 2:
                line[i] = (line[i] + up) & 0xFF
            elif kind_of_filter == 3:
                line[i] = (line[i] + ((left + up) >> 1)) & 0xFF
            elif kind_of_filter == 4:
                p = left + up - corner
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                pred = left if pa <= pb and pa <= pc else (up if pb <= pc else corner)
                line[i] = (line[i] + pred) & 0xFF
        rows.append(bytes(line))
        previous = line
    return width, height, channels, rows


def main():
    if len(sys.argv) < 3:
        print(__doc__.strip())
        return 2
    tolerance = int(sys.argv[3]) if len(sys.argv) > 3 else 24
    try:
        wa, ha, ca, a = read_png(sys.argv[1])
        wb, hb, cb, b = read_png(sys.argv[2])
    except (OSError, ValueError, zlib.error) as e:
        print("cannot compare: %s" % e)
        return 1
    if (wa, ha) != (wb, hb):
        print("the sizes differ: %dx%d against %dx%d" % (wa, ha, wb, hb))
        return 1
    largest, total, differing, within = 0, 0, 0, 0
    for y in range(ha):
        ra, rb = a[y], b[y]
        for x in range(wa):
            d = max(abs(ra[x * ca + c] - rb[x * cb + c]) for c in range(3))
            largest = max(largest, d)
            total += d
            differing += 1 if d > 0 else 0
            within += 1 if d <= tolerance else 0
    pixels = wa * ha
    print("%dx%d: largest channel difference %d, mean %.3f, %d pixels differ (%.3f%%), "
          "%.3f%% within %d" % (wa, ha, largest, total / pixels, differing,
                                100.0 * differing / pixels, 100.0 * within / pixels, tolerance))
    return 0


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
"""Compares two PNG pictures (8-bit RGB or RGBA, as rsvg-convert writes them) pixel by pixel.

pngdiff.py A.png B.png [MAX_FRACTION]: exits 0 when they have the same size and at most
MAX_FRACTION (default 0.005) of the pixels differ by more than 48 in some channel.
"""
import struct
import sys
import zlib


def read_png(path):
    data = open(path, 'rb').read()
    assert data[:8] == b'\x89PNG\r\n\x1a\n', path + ': not a PNG'
    pos, idat, width = 8, b'', 0
    while pos < len(data):
        length, kind = struct.unpack('>I4s', data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b'IHDR':
            width, height, depth, colour, _, _, interlace = struct.unpack('>IIBBBBB', body)
            assert depth == 8 and colour in (2, 6) and interlace == 0, path + ': unsupported PNG'
            channels = 3 if colour == 2 else 4
        elif kind == b'IDAT':
            idat += body
        pos += 12 + length
    raw, stride = zlib.decompress(idat), width * channels
    rows, prev = [], bytearray(stride)
    for y in range(height):
        f, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - channels] if i >= channels else 0
            b, c = prev[i], prev[i - channels] if i >= channels else 0
            if f == 1: line[i] = (line[i] + a) & 255
            elif f == 2: line[i] = (line[i] + b) & 255
            elif f == 3: line[i] = (line[i] + (a + b) // 2) & 255
            elif f == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append(bytes(line))
        prev = line
    return width, height, channels, rows


def main():
    a, b = read_png(sys.argv[1]), read_png(sys.argv[2])
    limit = float(sys.argv[3]) if len(sys.argv) > 3 else 0.005
    if a[:2] != b[:2]:
        print('sizes differ: %dx%d and %dx%d' % (a[0], a[1], b[0], b[1]))
        return 1
    w, h, ca, cb = a[0], a[1], a[2], b[2]
    bad = 0
    for ra, rb in zip(a[3], b[3]):
        for x in range(w):
            if any(abs(ra[x * ca + k] - rb[x * cb + k]) > 48 for k in range(3)):
                bad += 1
    fraction = bad / float(w * h)
    print('%.4f%% of the pixels differ' % (100 * fraction))
    return 0 if fraction <= limit else 1


if __name__ == '__main__':
    sys.exit(main())

#!/usr/bin/env python3
"""dxfview's PNG of each drawing against its SVG rasterised by rsvg-convert at the same size.

    png_vs_svg.py DXFVIEW OUT_DIR drawing.dxf|folder...

Ink is a pixel that is not near white; faint ink one that is not white. Ink missing is ink of
rsvg-convert's picture with no faint ink of dxfview's PNG within RADIUS pixels; ink extra the
other way round (a line a fraction of a pixel wide is ink or faint ink by where it falls). Both must stay within
max(FLOOR, FRACTION of the ink): anti-aliasing and the two text renderers differ by a pixel
here and there, a missing or misplaced entity does not. Exits non-zero when a drawing fails.
Run by Debian's /usr/bin/python3 (numpy and matplotlib, as the oracle uses).
"""
import glob
import os
import subprocess
import sys

import matplotlib.image
import numpy

SIZE = 600  # pixels on the longer side
RADIUS = 2
FRACTION, FLOOR = 0.01, 25
INK, FAINT = 0.25, 0.05


def darkness(path):
    return (1 - matplotlib.image.imread(path)[:, :, :3]).max(axis=2)  # floats 0..1


def grow(mask, r):
    out = mask.copy()
    h, w = mask.shape
    for dy in range(-r, r + 1):
        for dx in range(-r, r + 1):
            shifted = numpy.zeros_like(mask)
            shifted[max(dy, 0):h + min(dy, 0), max(dx, 0):w + min(dx, 0)] = \
                mask[max(-dy, 0):h + min(-dy, 0), max(-dx, 0):w + min(-dx, 0)]
            out |= shifted
    return out


def compare(dxfview, dxf, out):
    name = os.path.splitext(os.path.basename(dxf))[0]
    svg, png, ref = (os.path.join(out, name + s) for s in ('.svg', '.png', '-rsvg.png'))
    for target, extra in ((svg, []), (png, ['--size', str(SIZE)])):
        subprocess.run([dxfview] + extra + [dxf, target], check=True, stdout=subprocess.DEVNULL)
    mine = darkness(png)
    h, w = mine.shape
    subprocess.run(['rsvg-convert', '-w', str(w), '-h', str(h), '-b', 'white', svg, '-o', ref],
                   check=True)
    theirs = darkness(ref)
    missing = int(((theirs > INK) & ~grow(mine > FAINT, RADIUS)).sum())
    extra = int(((mine > INK) & ~grow(theirs > FAINT, RADIUS)).sum())
    ink = int((theirs > INK).sum())
    limit = max(FLOOR, FRACTION * ink)
    ok = missing <= limit and extra <= limit
    print('%-4s %-40s ink %7d, missing %5d, extra %5d (at most %d)' % (
        'ok' if ok else 'FAIL', name, ink, missing, extra, limit))
    return ok


def main():
    dxfview, out = sys.argv[1], sys.argv[2]
    os.makedirs(out, exist_ok=True)
    drawings = []
    for a in sys.argv[3:]:
        drawings += sorted(glob.glob(os.path.join(a, '*.dxf'))) if os.path.isdir(a) else [a]
    failed = [d for d in drawings if not compare(dxfview, d, out)]
    print('%d drawings, %d failed' % (len(drawings), len(failed)))
    return 1 if failed or not drawings else 0


if __name__ == '__main__':
    sys.exit(main())

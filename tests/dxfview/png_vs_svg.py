#!/usr/bin/env python3
"""dxfview's PNG of each drawing against its SVG rasterised by rsvg-convert at the same size.

    png_vs_svg.py DXFVIEW OUT_DIR drawing.dxf|folder...

Ink is a pixel that is not near white; faint ink one that is not white. Ink missing is ink of
rsvg-convert's picture with no faint ink of dxfview's PNG within RADIUS pixels; ink extra the
other way round (a line a fraction of a pixel wide is ink or faint ink by where it falls). Both must stay within
max(FLOOR, FRACTION of the ink): anti-aliasing and the two text renderers differ by a pixel
here and there, a missing or misplaced entity does not. Exits non-zero when a drawing fails.
A drawing's paper-space layouts (the summary names them) are compared each the same way.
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


def compare(dxfview, dxf, out, options=(), suffix=''):
    """options: dxfview's for both pictures (--layout), which suffix names. Returns whether they
    agree, and the summary."""
    name = os.path.splitext(os.path.basename(dxf))[0] + suffix
    svg, png, ref = (os.path.join(out, name + s) for s in ('.svg', '.png', '-rsvg.png'))
    summary = ''
    for target, extra in ((svg, []), (png, ['--size', str(SIZE)])):
        run = subprocess.run([dxfview] + list(options) + extra + [dxf, target], check=True,
                             stdout=subprocess.PIPE, universal_newlines=True)
        summary = summary or run.stdout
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
    return ok, summary


def compare_all(dxfview, dxf, out):
    """The drawing's model space, and each of its paper-space layouts (their viewports' clips)."""
    ok, summary = compare(dxfview, dxf, out)
    for line in summary.splitlines():
        if line.startswith('layouts '):
            for i, layout in enumerate(line.split(None, 1)[1].split(', ')):
                ok = compare(dxfview, dxf, out, ['--layout=' + layout], '-layout%d' % i)[0] and ok
    return ok


def main():
    dxfview, out = sys.argv[1], sys.argv[2]
    os.makedirs(out, exist_ok=True)
    drawings = []
    for a in sys.argv[3:]:
        drawings += sorted(glob.glob(os.path.join(a, '*.dxf'))) if os.path.isdir(a) else [a]
    failed = [d for d in drawings if not compare_all(dxfview, d, out)]
    print('%d drawings, %d failed' % (len(drawings), len(failed)))
    return 1 if failed or not drawings else 0


if __name__ == '__main__':
    sys.exit(main())

#!/usr/bin/env python3
"""Writes a survey drawing of exactly N polylines as an R2000 ASCII DXF drawing.

    polylines.py N OUT.dxf [--seed S]

The same N and seed give the same file, byte for byte. The lines of a site survey (metres,
three decimals), each starting at a random place of 900 m x 600 m, on ten layers: LWPOLYLINEs,
seven in ten of them fence and wall segments of two vertices, the rest trees (closed circles
of two half-circle bulges), kerbs of three or four vertices with rounded corners, buildings
of four or six corners (some with a curved front), parcels, cables and drains with a
constant width, and contours of 8 to 40 vertices; and 1 % old-style POLYLINEs of three to
six vertices (VERTEX and SEQEND) from an older survey. About 162 bytes per polyline (2.5
vertices on average): 595,470 make a file of about 96 MB. The file is written to
OUT.dxf.part and renamed when complete.
"""
import argparse
import math
import os
import random
import sys

from dxfout import MODEL, Writer, lwpolyline, polyline, props

W, H = 900.0, 600.0
X0, Y0 = 50.0, 50.0  # the site's south-west corner: coordinates of three digits
LINETYPES = [('DASHED', 'Dashed __ __ __', (2.0, -1.0))]
LAYERS = [('FENCE', 8, 'Continuous'), ('WALL', 7, 'Continuous'), ('KERB', 9, 'Continuous'),
          ('BUILDING', 30, 'Continuous'), ('PARCEL', 3, 'DASHED'), ('TREE', 82, 'Continuous'),
          ('CONTOUR', 42, 'Continuous'), ('CABLE', 1, 'Continuous'), ('DRAIN', 5, 'DASHED'),
          ('SURVEY_OLD', 6, 'Continuous')]
P = {name: props(name) for name, _, _ in LAYERS}
QUARTER = math.tan(math.pi / 8)


def shape(r):
    """(layer, points, closed, width, old-style) of one polyline at a random place."""
    x, y = X0 + r.random() * W, Y0 + r.random() * H
    k = r.random()
    if k < 0.01:  # the older survey
        pts = [(x + r.uniform(-15, 15), y + r.uniform(-15, 15),
                QUARTER if r.random() < 0.15 else 0) for _ in range(r.randint(3, 6))]
        return 'SURVEY_OLD', pts, r.random() < 0.4, 0.0, True
    if k < 0.706:  # fence and wall segments, along the site's grid
        a, d = r.randrange(4) * math.pi / 2 + r.uniform(-0.05, 0.05), r.uniform(1, 20)
        pts = [(x, y), (x + d * math.cos(a), y + d * math.sin(a))]
        return 'FENCE' if k < 0.47 else 'WALL', pts, False, 0.0, False
    if k < 0.786:  # trees: a circle of two half-circle arcs
        d = r.uniform(0.5, 3)
        return 'TREE', [(x - d, y, 1.0), (x + d, y, 1.0)], True, 0.0, False
    if k < 0.856:  # kerbs: straight runs with a rounded corner here and there
        pts = []
        for _ in range(r.randint(3, 4)):
            pts.append((x, y, QUARTER * r.choice((-1, 1)) if r.random() < 0.3 else 0))
            x, y = x + r.uniform(-40, 40), y + r.uniform(-40, 40)
        return 'KERB', pts, False, 0.0, False
    if k < 0.926:  # buildings: rectangles, L shapes, some with a curved front
        w, h = r.uniform(6, 30), r.uniform(6, 20)
        if r.random() < 0.7:
            pts = [(x, y, 0.1 if r.random() < 0.1 else 0), (x + w, y), (x + w, y + h),
                   (x, y + h)]
        else:
            cw, ch = w * r.uniform(0.3, 0.7), h * r.uniform(0.3, 0.7)
            pts = [(x, y), (x + w, y), (x + w, y + ch), (x + cw, y + ch), (x + cw, y + h),
                   (x, y + h)]
        return 'BUILDING', pts, True, 0.0, False
    if k < 0.966:  # parcels
        pts = [(x + r.uniform(-2, 2) + dx, y + r.uniform(-2, 2) + dy)
               for dx, dy in ((0, 0), (25, 0), (25, 35), (0, 35))]
        return 'PARCEL', pts, True, 0.0, False
    if k < 0.996:  # cables and drains, drawn as wide as they are
        pts = [(x + r.uniform(-50, 50), y + r.uniform(-50, 50)) for _ in range(r.randint(2, 3))]
        cable = k < 0.986
        return 'CABLE' if cable else 'DRAIN', pts, False, 0.2 if cable else 0.5, False
    pts, a = [], r.random() * 2 * math.pi  # contours: a gently winding line
    for _ in range(r.randint(8, 40)):
        pts.append((x, y))
        a += r.uniform(-0.4, 0.4)
        x, y = x + 8 * math.cos(a), y + 8 * math.sin(a)
    return 'CONTOUR', pts, False, 0.0, False


def write(path, n, seed):
    # A first pass counts the handles (an old-style polyline takes one per vertex and one
    # for its SEQEND), which the header's handle seed needs before any entity is written.
    r = random.Random(seed)
    handles = sum(len(s[1]) + 2 if s[4] else 1 for s in (shape(r) for _ in range(n)))
    r = random.Random(seed)
    part = path + '.part'
    with open(part, 'w', encoding='ascii', newline='\n', buffering=1 << 20) as out:
        writer = Writer(out, LAYERS, LINETYPES, [])
        writer.write_head(handles, (X0 + W / 2, Y0 + H / 2, H * 1.05, W / H))
        h, owner = writer.next_handle, writer.owner(MODEL)
        left = n
        while left:
            batch = []
            for _ in range(min(left, 5000)):
                layer, pts, closed, width, old = shape(r)
                if old:
                    batch.append(polyline(h, owner, P[layer], pts, closed))
                    h += len(pts) + 2
                else:
                    batch.append(lwpolyline(h, owner, P[layer], pts, closed, width))
                    h += 1
            out.write(''.join(batch))
            left -= len(batch)
        writer.next_handle = h
        writer.write_tail()
    os.replace(part, path)


def main():
    ap = argparse.ArgumentParser(description=__doc__.split('\n\n')[0])
    ap.add_argument('polylines', type=int, help='polylines in model space')
    ap.add_argument('out', help='the drawing to write')
    ap.add_argument('--seed', type=int, default=1)
    a = ap.parse_args()
    if a.polylines < 1:
        ap.error('the number of polylines must be at least 1')
    try:
        write(a.out, a.polylines, a.seed)
    except OSError as err:
        print('polylines: cannot write %s: %s' % (a.out, err.strerror), file=sys.stderr)
        return 1
    print('polylines: %s, %d polylines, seed %d, %d bytes' % (
        a.out, a.polylines, a.seed, os.path.getsize(a.out)), file=sys.stderr)
    return 0


if __name__ == '__main__':
    sys.exit(main())

#!/usr/bin/env python3
"""Writes an R2000 ASCII DXF drawing of exactly N mixed entities, as CAD programs write them.

    mixedgen.py N OUT.dxf [--seed S]

The same N and seed give the same file, byte for byte. Where citygen.py draws a city, this
drawing is the mix of a CAD program's sheet, with every group such a program writes: handles,
owners, subclass markers and an extrusion direction on every entity. Of the entities, 30 % are
LINEs, 30 % LWPOLYLINEs of 4 to 20 vertices (a fifth with bulges), 15 % TEXTs, 10 % CIRCLEs,
10 % ARCs and 5 % INSERTs of three blocks, on eight layers, scattered over a sheet of 10 km in
metres at survey coordinates. About 300 bytes per entity: a million make a file of about
300 MB. The file is written to OUT.dxf.part and renamed when complete.
"""
import argparse
import os
import random

from dxfout import MODEL, Writer, arc, circle, insert, line, lwpolyline, props, text

X0, Y0, SIZE = 500000.0, 5400000.0, 10000.0
LINETYPES = [('DASHED', 'Dashed __ __ __', (2.0, -1.0))]
LAYERS = [('WALLS', 7, 'Continuous'), ('DOORS', 3, 'Continuous'), ('AXES', 1, 'DASHED'),
          ('FURNITURE', 30, 'Continuous'), ('TEXT', 2, 'Continuous'),
          ('DIMENSIONS', 4, 'Continuous'), ('EQUIPMENT', 6, 'Continuous'),
          ('SITE', 8, 'Continuous')]
# What a CAD program writes after an entity's own groups: its extrusion direction.
EXTRUSION = '210\n0.0\n220\n0.0\n230\n1.0\n'
WORDS = ['Room', 'Hall', 'Store', 'Office', 'Stair', 'Lift', 'Plant', 'Kitchen', 'WC', 'Lobby']


def blocks():
    L0 = props('0')
    return [
        ('CHAIR', [lambda h, o: lwpolyline(h, o, L0, [(-0.25, -0.25), (0.25, -0.25),
                                                     (0.25, 0.25), (-0.25, 0.25)], True)]),
        ('DESK', [lambda h, o: lwpolyline(h, o, L0, [(-0.8, -0.4), (0.8, -0.4), (0.8, 0.4),
                                                    (-0.8, 0.4)], True),
                  lambda h, o: circle(h, o, L0, 0.5, 0.1, 0.1)]),
        ('COLUMN', [lambda h, o: circle(h, o, L0, 0, 0, 0.3),
                    lambda h, o: line(h, o, L0, -0.3, 0, 0.3, 0),
                    lambda h, o: line(h, o, L0, 0, -0.3, 0, 0.3)]),
    ]


def entity(r, h, owner, p):
    """One entity's DXF text, of a kind drawn by the mix above."""
    x, y = X0 + r.random() * SIZE, Y0 + r.random() * SIZE
    k = r.random()
    layer = p[int(r.random() * len(p))]
    if k < 0.30:
        s = line(h, owner, layer, x, y, x + r.uniform(-20, 20), y + r.uniform(-20, 20))
    elif k < 0.60:
        n = r.randint(4, 20)
        bulged = r.random() < 0.2
        pts = []
        for _ in range(n):
            x += r.uniform(-5, 5)
            y += r.uniform(-5, 5)
            pts.append((x, y, r.uniform(-0.5, 0.5)) if bulged and r.random() < 0.3 else (x, y))
        s = lwpolyline(h, owner, layer, pts, r.random() < 0.5)
    elif k < 0.75:
        s = text(h, owner, layer, x, y, r.choice((0.25, 0.5, 1.0)),
                 '%s %d' % (r.choice(WORDS), r.randint(1, 999)), r.choice((0.0, 90.0)))
    elif k < 0.85:
        s = circle(h, owner, layer, x, y, r.uniform(0.1, 5))
    elif k < 0.95:
        a0 = r.uniform(0, 360)
        s = arc(h, owner, layer, x, y, r.uniform(0.5, 10), a0, a0 + r.uniform(10, 300))
    else:
        s = insert(h, owner, layer, r.choice(('CHAIR', 'DESK', 'COLUMN')), x, y, 1.0,
                   r.choice((0.0, 90.0, 180.0, 270.0)))
    return s + EXTRUSION


def write(path, entities, seed):
    r = random.Random(seed)
    part = path + '.part'
    p = [props(name) for name, _, _ in LAYERS]
    with open(part, 'w', encoding='ascii', newline='\n', buffering=1 << 20) as out:
        writer = Writer(out, LAYERS, LINETYPES, blocks())
        writer.write_head(entities, (X0 + SIZE / 2, Y0 + SIZE / 2, SIZE, 4.0 / 3.0))
        h = writer.next_handle
        owner = writer.owner(MODEL)
        left = entities
        while left > 0:
            n = min(left, 10000)
            out.write(''.join(entity(r, h + i, owner, p) for i in range(n)))
            h += n
            left -= n
        writer.next_handle = h
        writer.write_tail()
    os.replace(part, path)


def main():
    ap = argparse.ArgumentParser(description=__doc__.split('\n\n')[0])
    ap.add_argument('entities', type=int, help='entities in model space')
    ap.add_argument('out', help='the drawing to write')
    ap.add_argument('--seed', type=int, default=1)
    a = ap.parse_args()
    write(a.out, a.entities, a.seed)


if __name__ == '__main__':
    main()

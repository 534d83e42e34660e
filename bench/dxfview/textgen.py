#!/usr/bin/env python3
"""Writes an R2000 ASCII DXF drawing of exactly N entities of which a quarter are short labels.

    textgen.py N OUT.dxf [--seed S]

The same N and seed give the same file, byte for byte. Where mixedgen.py's sheet is mostly
lines and polylines, this one is a labelled schematic: 25 % TEXTs of a word and a number (a few
thousand distinct labels, three heights, some turned), 35 % LINEs, 20 % CIRCLEs and 20 % ARCs,
on four layers, over a square sheet so that dxfview's PNG is 2000 x 2000 pixels and a label is
a few pixels to a dozen high: legible, not greeked. The file is written to OUT.dxf.part and
renamed when complete.
"""
import argparse
import os
import random

from dxfout import MODEL, Writer, arc, circle, line, props, text

SIZE = 1000.0
LAYERS = [('WIRES', 7, 'Continuous'), ('PARTS', 3, 'Continuous'), ('LABELS', 2, 'Continuous'),
          ('PINS', 1, 'Continuous')]
WORDS = ['R', 'C', 'L', 'Q', 'U', 'TP', 'J', 'SW', 'D', 'F']


def entity(r, h, owner, p):
    x, y = r.random() * SIZE, r.random() * SIZE
    k = r.random()
    layer = p[int(r.random() * len(p))]
    if k < 0.25:
        return text(h, owner, layer, x, y, r.choice((2.0, 3.0, 5.0)),
                    '%s%d' % (r.choice(WORDS), r.randint(1, 400)), r.choice((0.0, 0.0, 90.0)))
    if k < 0.60:
        return line(h, owner, layer, x, y, x + r.uniform(-8, 8), y + r.uniform(-8, 8))
    if k < 0.80:
        return circle(h, owner, layer, x, y, r.uniform(0.2, 4))
    a0 = r.uniform(0, 360)
    return arc(h, owner, layer, x, y, r.uniform(0.5, 6), a0, a0 + r.uniform(10, 300))


def write(path, entities, seed):
    r = random.Random(seed)
    part = path + '.part'
    p = [props(name) for name, _, _ in LAYERS]
    with open(part, 'w', encoding='ascii', newline='\n', buffering=1 << 20) as out:
        writer = Writer(out, LAYERS, [], [])
        writer.write_head(entities, (SIZE / 2, SIZE / 2, SIZE, 1.0))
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

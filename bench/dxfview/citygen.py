#!/usr/bin/env python3
"""Writes the plan of a made-up city as an R2000 ASCII DXF drawing of exactly N entities.

    citygen.py N OUT.dxf [--seed S] [--shuffle]

The same N and seed give the same file, byte for byte. The city is a grid of blocks between
streets, in metres at survey coordinates (500 km east, 5400 km north, so coordinates carry
ten significant digits as real plans do). Each block has a kerb with rounded corners, street
centre lines and names, zebra crossings, street trees and lamps; most are built up, parcel by
parcel (a parcel line, a building footprint of four to eight corners, some with curved fronts
or a courtyard, a house number, some a label of two lines); some are parks (paths with curves,
a pond, scattered trees, benches). Entities: LWPOLYLINE (most with bulges), LINE, CIRCLE,
ELLIPSE, TEXT, MTEXT and INSERTs of seven blocks, one of them nested, on 17 layers with four
linetypes. N counts the entities in model space; the blocks hold 33 more.

With --shuffle, the entities of model space come in a random order (the same for the same seed)
instead of street by street: a drawing whose order says nothing of where its entities lie, for
what keeps an index of where they are. It is shuffled in bounded memory: each entity goes to one
of 64 files at random, each file is shuffled in memory and they are joined.

About 330 bytes per entity: ten million make a file of about 3.3 GB. The file is written to
OUT.dxf.part and renamed when complete, so an interrupted run leaves no drawing behind.
"""
import argparse
import math
import os
import random
import sys
import time

from dxfout import (MODEL, Writer, arc, circle, ellipse, insert, line, lwpolyline, mtext,
                    props, text)

X0, Y0 = 500000.0, 5400000.0  # the south-west corner of the city
BLOCK_W, BLOCK_H, STREET = 150.0, 100.0, 20.0
PITCH_X, PITCH_Y = BLOCK_W + STREET, BLOCK_H + STREET
KERB_R = 4.0
QUARTER = math.tan(math.pi / 8)  # the bulge of a quarter circle
PER_BLOCK = 55  # entities of a block of the city, on average, to size the grid

LINETYPES = [('DASHED', 'Dashed __ __ __', (2.0, -1.0)),
             ('CENTER', 'Center ____ _ ____', (8.0, -2.0, 2.0, -2.0)),
             ('DOT', 'Dot . . . .', (0.0, -1.0)),
             ('BORDER', 'Border __ __ . __', (4.0, -1.0, 4.0, -1.0, 0.0, -1.0))]
LAYERS = [('STREET_KERB', 8, 'Continuous'), ('STREET_CENTER', 1, 'CENTER'),
          ('STREET_MARKING', 7, 'Continuous'), ('PARCEL', 9, 'DASHED'),
          ('BUILDING', 30, 'Continuous'), ('BUILDING_PUBLIC', 1, 'Continuous'),
          ('COURTYARD', 31, 'Continuous'), ('PARK', 3, 'Continuous'), ('PATH', 42, 'DOT'),
          ('WATER', 5, 'Continuous'), ('TREES', 82, 'Continuous'), ('SYMBOLS', 6, 'Continuous'),
          ('TEXT_STREET', 7, 'Continuous'), ('TEXT_ADDRESS', 250, 'Continuous'),
          ('TEXT_LABEL', 4, 'Continuous'), ('TEXT_DISTRICT', 2, 'Continuous'),
          ('DISTRICT', 6, 'BORDER')]

STREET_NAMES = ['Linden', 'Oak', 'Chestnut', 'Mill', 'Harbour', 'Station', 'Market', 'Church',
                'Garden', 'Bridge', 'King', 'Queen', 'Elm', 'Willow', 'Meadow', 'Castle',
                'River', 'Park', 'Baker', 'Weaver', 'Tanner', 'Cooper', 'Mason', 'Miller']
USES = ['Bakery', 'School', 'Pharmacy', 'Library', 'Post office', 'Hotel', 'Town hall',
        'Clinic', 'Museum', 'Cinema', 'Theatre', 'Market hall', 'Fire station', 'Bank']
DISTRICTS = ['Old Town', 'Riverside', 'Northgate', 'Hillcrest', 'Eastfield', 'Westbury',
             'Southport', 'Greenvale', 'Ashford', 'Kingsmead']


def block_entities():
    """The block definitions: (name, [writer of (handle, owner)])."""
    L0 = props('0')
    crown = [(2.5 * math.cos(a * math.pi / 4), 2.5 * math.sin(a * math.pi / 4), 0.3)
             for a in range(8)]
    return [
        ('TREE', [lambda h, o: lwpolyline(h, o, L0, crown, True),
                  lambda h, o: circle(h, o, L0, 0, 0, 0.3)]),
        ('CONIFER', [lambda h, o: circle(h, o, L0, 0, 0, 2.0)] +
         [lambda h, o, a=a: line(h, o, L0, 0, 0, 2 * math.cos(a), 2 * math.sin(a))
          for a in (k * math.pi / 3 for k in range(6))]),
        ('LAMP', [lambda h, o: circle(h, o, L0, 0, 0, 0.4),
                  lambda h, o: line(h, o, L0, -0.6, 0, 0.6, 0),
                  lambda h, o: line(h, o, L0, 0, -0.6, 0, 0.6)]),
        ('HYDRANT', [lambda h, o: circle(h, o, L0, 0, 0, 0.35),
                     lambda h, o: lwpolyline(h, o, L0, [(-0.5, 0), (0.5, 0)], False),
                     lambda h, o: text(h, o, L0, 0, 0.6, 0.4, 'H', centred=True)]),
        ('BENCH', [lambda h, o: lwpolyline(h, o, L0, [(-1, -0.3), (1, -0.3), (1, 0.3),
                                                      (-1, 0.3)], True),
                   lambda h, o: line(h, o, L0, -1, 0.15, 1, 0.15)]),
        ('BUS_STOP', [lambda h, o: lwpolyline(h, o, L0, [(-3, 0), (3, 0), (3, 1.5, -0.4),
                                                         (-3, 1.5)], True),
                      lambda h, o: insert(h, o, L0, 'LAMP', -3.5, 0.75),
                      lambda h, o: text(h, o, L0, 0, 0.4, 0.6, 'BUS', centred=True)]),
        ('NORTH', [lambda h, o: lwpolyline(h, o, L0, [(0, 0), (4, -3), (0, 12), (-4, -3)], True),
                   lambda h, o: circle(h, o, L0, 0, 0, 8.0),
                   lambda h, o: arc(h, o, L0, 0, 0, 9.0, 60.0, 120.0),
                   lambda h, o: text(h, o, L0, 0, 14, 3.0, 'N', centred=True)]),
    ]


class City:
    def __init__(self, entities, seed):
        self.rng = random.Random(seed)
        self.r = self.rng.random
        tiles = max(1, -(-entities // PER_BLOCK))
        self.cols = max(1, int(math.sqrt(tiles * PITCH_Y / PITCH_X) + 0.999))
        self.rows = -(-tiles // self.cols)
        self.p = {name: props(name) for name, _, _ in LAYERS}
        self.public = props('BUILDING', colour=1)

    def view(self):
        w, h = self.cols * PITCH_X, self.rows * PITCH_Y
        return X0 + w / 2, Y0 + h / 2, max(h, w * 0.75), 4.0 / 3.0

    def street(self, k, vertical):
        name = STREET_NAMES[k % len(STREET_NAMES)]
        if k >= len(STREET_NAMES):
            name = '%s %d' % (name, k // len(STREET_NAMES) + 1)
        return name + (' Avenue' if vertical else ' Street')

    def tile(self, i, j, number):
        """The entities of block (i, j), as (writer, args) pairs: writer(h, owner, *args)."""
        r, p = self.r, self.p
        e = []
        sx, sy = X0 + i * PITCH_X, Y0 + j * PITCH_Y  # the crossing at the south-west
        x0, y0 = sx + STREET / 2, sy + STREET / 2
        x1, y1 = x0 + BLOCK_W, y0 + BLOCK_H
        k = KERB_R
        e.append((lwpolyline, (p['STREET_KERB'], [
            (x0 + k, y0, 0), (x1 - k, y0, QUARTER), (x1, y0 + k, 0), (x1, y1 - k, QUARTER),
            (x1 - k, y1, 0), (x0 + k, y1, QUARTER), (x0, y1 - k, 0), (x0, y0 + k, QUARTER)],
            True)))
        e.append((lwpolyline, (p['STREET_CENTER'], [(sx, sy), (sx + PITCH_X, sy)], False)))
        e.append((lwpolyline, (p['STREET_CENTER'], [(sx, sy), (sx, sy + PITCH_Y)], False)))
        e.append((text, (p['TEXT_STREET'], sx + PITCH_X / 2, sy - 1.75, 3.5, self.street(j, False),
                         0.0, True)))
        e.append((text, (p['TEXT_STREET'], sx + 1.75, sy + PITCH_Y / 2, 3.5, self.street(i, True),
                         90.0, True)))
        for s in range(6):  # a zebra crossing east of the junction
            yy = sy - 8 + s * 3.0
            e.append((line, (p['STREET_MARKING'], x0 + 2, yy, x0 + 6, yy)))
        if (i + j) % 7 == 3:
            e.append((insert, (p['SYMBOLS'], 'BUS_STOP', x0 + 40, y0 - 4, 1.0, 180.0)))
        e.append((insert, (p['SYMBOLS'], 'HYDRANT', x0 + 1.5, y0 - 1.5)))
        for t in range(5):
            e.append((insert, (p['SYMBOLS'], 'LAMP', x0 + 10 + t * 32, y0 - 2)))
        if j % 3 == 0:  # a boulevard: trees along the kerb
            for t in range(12):
                e.append((insert, (p['TREES'], 'TREE', x0 + 8 + t * 12 + r() * 2, y0 - 5,
                                   0.8 + 0.4 * r(), r() * 360)))
        if r() < 0.08:
            self.park(e, x0, y0, x1, y1)
        else:
            self.built(e, x0, y0, x1, y1, number)
        if i % 10 == 5 and j % 10 == 5:
            name = DISTRICTS[(i // 10 + 3 * (j // 10)) % len(DISTRICTS)]
            e.append((mtext, (p['TEXT_DISTRICT'], sx, sy, 25.0, 400.0,
                              '%s\\PDistrict %d' % (name, i // 10 + 1 + j // 10 * 100))))
            bx, by = sx - 5 * PITCH_X, sy - 5 * PITCH_Y
            e.append((lwpolyline, (p['DISTRICT'], [
                (bx, by), (bx + 10 * PITCH_X, by), (bx + 10 * PITCH_X, by + 10 * PITCH_Y),
                (bx, by + 10 * PITCH_Y)], True)))
        return e

    def built(self, e, x0, y0, x1, y1, number):
        r, p = self.r, self.p
        half = BLOCK_H / 2
        for row in range(2):
            py0 = y0 + row * half
            x = x0
            while x < x1 - 1:
                w = min(x1 - x, 15 + r() * 25)
                if x1 - x - w < 12:
                    w = x1 - x
                self.parcel(e, x, py0, w, half, row, number)
                number[0] += 2
                x += w

    def parcel(self, e, x, y, w, h, row, number):
        r, p = self.r, self.p
        e.append((lwpolyline, (p['PARCEL'], [(x, y), (x + w, y), (x + w, y + h), (x, y + h)],
                               True)))
        # The footprint sits back from the street: at the south of a south parcel and the
        # north of a north one.
        bw, bh = w - 3 - r() * 3, h * (0.45 + 0.3 * r())
        bx = x + (w - bw) / 2
        by = y + 4 if row == 0 else y + h - 4 - bh
        shape = r()
        front = 0 if row == 0 else 2  # the corner that starts the street side
        if shape < 0.5:
            pts = [(bx, by), (bx + bw, by), (bx + bw, by + bh), (bx, by + bh)]
        elif shape < 0.75:  # an L
            cw, ch = bw * (0.4 + 0.3 * r()), bh * (0.4 + 0.3 * r())
            pts = [(bx, by), (bx + bw, by), (bx + bw, by + ch), (bx + cw, by + ch),
                   (bx + cw, by + bh), (bx, by + bh)]
        elif shape < 0.9:  # a curved front
            pts = [(bx, by, 0), (bx + bw, by, 0), (bx + bw, by + bh, 0), (bx, by + bh, 0)]
            pts[front] = pts[front][:2] + (0.05 + 0.15 * r(),)  # bulging to the street
        else:  # rounded corners
            c = min(bw, bh) * 0.15
            pts = [(bx + c, by, 0), (bx + bw - c, by, QUARTER), (bx + bw, by + c, 0),
                   (bx + bw, by + bh - c, QUARTER), (bx + bw - c, by + bh, 0),
                   (bx + c, by + bh, QUARTER), (bx, by + bh - c, 0), (bx, by + c, QUARTER)]
        public = r() < 0.05
        e.append((lwpolyline, (self.public if public else p['BUILDING'], pts, True)))
        if bw > 14 and bh > 14 and r() < 0.3:
            cx, cy = bx + bw / 2, by + bh / 2
            e.append((lwpolyline, (p['COURTYARD'], [
                (cx - 3, cy - 3), (cx + 3, cy - 3, 0.2), (cx + 3, cy + 3), (cx - 3, cy + 3)],
                True)))
            by += 1
        e.append((text, (p['TEXT_ADDRESS'], bx + 1, by + 1, 1.8, str(number[0]))))
        if public or r() < 0.12:
            use = USES[int(r() * len(USES))]
            e.append((mtext, (p['TEXT_LABEL'], bx + bw / 2, by + bh / 2, 1.5, max(bw - 2, 4),
                              '%s\\P%d floors' % (use, 1 + int(r() * 6)),
                              90.0 if bh > 1.5 * bw else 0.0)))

    def park(self, e, x0, y0, x1, y1):
        r, p = self.r, self.p
        e.append((lwpolyline, (p['PARK'], [(x0 + 2, y0 + 2), (x1 - 2, y0 + 2), (x1 - 2, y1 - 2),
                                            (x0 + 2, y1 - 2)], True)))
        for _ in range(3):  # winding paths across the park
            pts = []
            ya = y0 + 10 + r() * (BLOCK_H - 20)
            for s in range(6):
                pts.append((x0 + 2 + s * (BLOCK_W - 4) / 5, ya + (r() - 0.5) * 20,
                            (r() - 0.5) * 0.8))
            e.append((lwpolyline, (p['PATH'], pts, False)))
        cx, cy = x0 + BLOCK_W * (0.3 + 0.4 * r()), y0 + BLOCK_H * (0.3 + 0.4 * r())
        if r() < 0.5:
            e.append((circle, (p['WATER'], cx, cy, 6 + r() * 6)))
        else:
            e.append((ellipse, (p['WATER'], cx, cy, 8 + r() * 8, 0.0, 0.4 + 0.4 * r())))
        for _ in range(30):
            e.append((insert, (p['TREES'], 'TREE' if r() < 0.6 else 'CONIFER',
                               x0 + 5 + r() * (BLOCK_W - 10), y0 + 5 + r() * (BLOCK_H - 10),
                               0.7 + 0.6 * r(), r() * 360)))
        for b in range(4):
            e.append((insert, (p['SYMBOLS'], 'BENCH', x0 + 20 + b * 35, y0 + BLOCK_H / 2,
                               1.0, 90.0 * (b % 2))))
        e.append((mtext, (p['TEXT_LABEL'], (x0 + x1) / 2, y1 - 10, 4.0, 60.0,
                          '%s Park\\Popen 7-22' % STREET_NAMES[int(r() * len(STREET_NAMES))])))


class Shuffled:
    """Takes entities as texts and writes them to out in a random order, in bounded memory."""
    PARTS = 64

    def __init__(self, out, path, seed):
        self.out, self.rand = out, random.Random(seed * 7919 + 1)
        self.names = ['%s.shuffle%02d' % (path, i) for i in range(self.PARTS)]
        self.parts = [open(n, 'w', encoding='ascii', newline='\n') for n in self.names]

    def write(self, texts):
        for t in texts:
            self.parts[self.rand.randrange(self.PARTS)].write(t + '\0')

    def finish(self):
        for f, name in zip(self.parts, self.names):
            f.close()
            with open(name, encoding='ascii', newline='\n') as f:
                texts = f.read().split('\0')[:-1]
            os.remove(name)
            self.rand.shuffle(texts)
            self.out.write(''.join(texts))


def write(path, entities, seed, shuffle=False):
    city = City(entities, seed)
    part = path + '.part'
    with open(part, 'w', encoding='ascii', newline='\n', buffering=1 << 20) as out:
        writer = Writer(out, LAYERS, LINETYPES, block_entities())
        writer.write_head(entities, city.view())
        h = writer.next_handle
        owner = writer.owner(MODEL)
        left = entities
        # The title and the north arrow first, at the south-west corner of the city.
        head = [(insert, (props('SYMBOLS'), 'NORTH', X0 - 30, Y0 - 30, 1.0, 0.0)),
                (mtext, (props('TEXT_DISTRICT'), X0, Y0 - 40, 8.0, 300.0,
                         'City plan\\Pseed %d, %d entities' % (seed, entities), 0.0, 7))]
        number = [1]
        j = 0
        shuffled = Shuffled(out, part, seed) if shuffle else None
        while left > 0:  # rows past the planned ones when the blocks came out small
            for i in range(city.cols):
                batch = head + city.tile(i, j, number) if head else city.tile(i, j, number)
                head = None
                batch = batch[:left]
                texts = [f(h + n, owner, *args) for n, (f, args) in enumerate(batch)]
                if shuffled:
                    shuffled.write(texts)
                else:
                    out.write(''.join(texts))
                h += len(batch)
                left -= len(batch)
                if left == 0:
                    break
            j += 1
        if shuffled:
            shuffled.finish()
        writer.next_handle = h
        writer.write_tail()
    os.replace(part, path)
    return city


def main():
    ap = argparse.ArgumentParser(description=__doc__.split('\n\n')[0])
    ap.add_argument('entities', type=int, help='entities in model space')
    ap.add_argument('out', help='the drawing to write')
    ap.add_argument('--seed', type=int, default=1)
    ap.add_argument('--shuffle', action='store_true',
                    help='the entities in a random order, not street by street')
    a = ap.parse_args()
    if a.entities < 1:
        ap.error('the number of entities must be at least 1')
    t0 = time.monotonic()
    try:
        city = write(a.out, a.entities, a.seed, a.shuffle)
    except OSError as err:
        print('citygen: cannot write %s: %s' % (a.out, err.strerror), file=sys.stderr)
        return 1
    print('citygen: %s, %d entities, seed %d, %d x %d blocks of the city, %d bytes, %.1f s' %
          (a.out, a.entities, a.seed, city.cols, city.rows, os.path.getsize(a.out),
           time.monotonic() - t0), file=sys.stderr)
    return 0


if __name__ == '__main__':
    sys.exit(main())

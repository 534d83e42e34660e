#!/usr/bin/env python3
"""dxfview against an older build of itself and against ezdxf's reading alone, in one run, on
polylines.py's survey drawing of N polylines.

    vs_ezdxf.py OLD_DXFVIEW [--polylines 595470] [--runs 3] [--build build/default]
                [--work build/polylines]

OLD_DXFVIEW is the dxfview to compare with, built from another commit, e.g.
    git worktree add --detach ../old COMMIT && cd ../old && cmake --preset default &&
    cmake --build --preset default --target dxfview   # then ../old/build/default/dxfview/dxfview

The drawing is written to the work directory (never to the source tree) if it is not there and
read once into the page cache. Then the old dxfview, the current one (both to an SVG in the
work directory, removed after each run) and ezdxf.readfile take turns, RUNS times each, so
that a change in the machine's load falls on all three. Time and peak memory are /usr/bin/time's
wall time and maximum resident set. The table gives each program's range over its runs and
the current dxfview's time over the old one's: of the best runs, and the range over the turns.
"""
import argparse
import os
import shutil
import subprocess
import sys

import run  # the measurement of one command, shared with the city plan benchmark

HERE = os.path.dirname(os.path.abspath(__file__))
EZDXF = ['/usr/bin/python3', '-c', 'import ezdxf, sys; ezdxf.readfile(sys.argv[1])']


def main():
    ap = argparse.ArgumentParser(description=__doc__.split('\n\n')[0])
    ap.add_argument('old', help='the dxfview to compare with')
    ap.add_argument('--polylines', type=int, default=595470)
    ap.add_argument('--runs', type=int, default=3)
    ap.add_argument('--build', default='build/default')
    ap.add_argument('--work', default='build/polylines')
    a = ap.parse_args()
    current = os.path.join(a.build, 'dxfview', 'dxfview')
    for p in (a.old, current):
        if not os.access(p, os.X_OK):
            sys.exit('vs_ezdxf.py: %s is not built' % p)
    os.makedirs(a.work, exist_ok=True)
    path = os.path.join(a.work, 'polylines-%d.dxf' % a.polylines)
    if not os.path.exists(path):
        subprocess.run([sys.executable, os.path.join(HERE, 'polylines.py'), str(a.polylines),
                        path], check=True)
    with open(path, 'rb') as f:  # into the page cache
        while f.read(1 << 24):
            pass
    svg = os.path.join(a.work, 'out.svg')
    tools = [('dxfview (old)', [a.old, path, svg]), ('dxfview', [current, path, svg]),
             ('ezdxf readfile', EZDXF + [path])]
    got = {name: [] for name, _ in tools}
    for turn in range(a.runs):
        for name, cmd in tools:
            seconds, kib, rc = run.run(cmd)
            if os.path.exists(svg):
                os.remove(svg)
            got[name].append((seconds, kib, rc))
            print('turn %d %s: %.2f s, %.1f MB, %s' % (turn + 1, name, seconds, kib / 1024, rc),
                  file=sys.stderr)
    print('%d polylines, %.1f MB of DXF, %d runs each' % (
        a.polylines, os.path.getsize(path) / 1e6, a.runs))
    print('%-15s %15s %15s %20s  %s' % ('program', 'time s', 'peak MB', 'x old (best; turns)',
                                        'status'))
    old = got['dxfview (old)']
    for name, _ in tools:
        rs = got[name]
        t, m = [r[0] for r in rs], [r[1] / 1024 for r in rs]
        ratio = ''
        if name == 'dxfview':
            turns = [r[0] / o[0] for r, o in zip(rs, old)]
            ratio = '%.2f; %.2f-%.2f' % (min(t) / min(o[0] for o in old), min(turns), max(turns))
        bad = [str(r[2]) for r in rs if r[2] != 0]
        print('%-15s %15s %15s %20s  %s' % (name, '%.2f-%.2f' % (min(t), max(t)),
                                            '%.1f-%.1f' % (min(m), max(m)), ratio,
                                            'failed (%s)' % ','.join(bad) if bad else 'ok'))
    return 0


if __name__ == '__main__':
    try:
        sys.exit(main())
    finally:
        shutil.rmtree(run.TMP, ignore_errors=True)

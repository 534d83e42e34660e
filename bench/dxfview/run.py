#!/usr/bin/env python3
"""dxfview's benchmark: time and peak memory of the floor (dxflib reading into an adapter that
keeps nothing), dxfview reading alone, dxfview to SVG, dxfview to PNG and ezdxf to PNG on
citygen.py's city plan (or mixedgen.py's CAD sheet, --drawing mixed, or textgen.py's labelled
schematic, --drawing texts) at each size, in one table
with each program's ratios to the floor.

    run.py [--sizes 100000,1000000,10000000] [--drawing city|mixed|texts] [--build build/default]
           [--work build/citygen]
           [--turns 3] [--small-turns 9] [--instructions-max 1000000] [--ezdxf-timeout 1800]
           [--ezdxf-memory-gb 16] [--ezdxf-max 100000] [--no-ezdxf]

The drawings are written once to the work directory (never to the source tree) and kept for
the next run; the pictures are removed after each measurement. A size may name its drawing
(--sizes city:1000000,mixed:1000000,texts:1000000,city:10000000), so that one run, and one
table, measures several. The table gives dxfview's drawing phase too (render s: the
summary's render time, the picture drawn from the list) and its ratio to the floor. Each program runs alone, after
one read of the drawing that puts it in the page cache, so every one reads from memory. Peak
memory is the maximum resident set that /usr/bin/time reports. On a shared machine one
program's time varies by a third from run to run: the floor and dxfview run in turns (--turns
of each, one after the other; --small-turns of them under 1M entities, where a run takes a
second) and each row gives the best time of its turns (and the largest peak memory); ezdxf
runs once. ezdxf runs under a time limit and an address-space limit, so that a size it cannot
do ends as "failed" instead of taking the machine; its rows say why it stopped.

Up to --instructions-max entities the floor and dxfview also run once under callgrind, all
three at once, and the table gives their instructions and the ratios of those: the count is
the same from run to run whatever the host's other guests do, though it leaves out the
kernel's share (the list's files, the picture) and the waits for memory.
"""
import argparse
import os
import tempfile
import shutil
import signal
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
TMP = tempfile.mkdtemp(prefix='dxfview-bench-')


def run(cmd, timeout=None, memory=None):
    """(seconds, peak KiB, exit status or 'timeout', render seconds or None) of cmd, its
    output thrown away but for dxfview's summary line of times, whose render time (the
    picture drawn from the list, the drawing phase) is given.

    /usr/bin/time measures: a child's peak resident set counts what the process held before
    its exec, and a fork of this interpreter holds more than dxfview ever does."""
    stats = os.path.join(TMP, 'stats')
    wrap = ['/usr/bin/time', '-q', '-f', '%e %M', '-o', stats]
    if memory:
        wrap = ['prlimit', '--as=%d' % memory, '--'] + wrap
    with open(os.path.join(TMP, 'stderr'), 'w+') as err, \
            open(os.path.join(TMP, 'stdout'), 'w+') as out:
        p = subprocess.Popen(wrap + cmd, stdout=out, stderr=err, start_new_session=True)
        try:
            rc = p.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            os.killpg(p.pid, signal.SIGKILL)
            p.wait()
            return timeout, 0, 'timeout', None
        err.seek(0)
        lines = err.read().strip().splitlines()
        out.seek(0)
        render = None
        for line in out:  # "time  read 1.2 s, ..., render 0.4 s"
            if line.startswith('time') and 'render ' in line:
                render = float(line.split('render ')[1].split()[0])
    if rc != 0 and lines:
        print('  %s: %s' % (os.path.basename(cmd[0]), lines[-1]), file=sys.stderr)
    with open(stats) as f:
        fields = f.read().split()
    # On a failure time writes "Command exited with non-zero status N" first.
    return float(fields[-2]), int(fields[-1]), rc, render


def instructions(tools, n):
    """{name: instructions} of each tool, counted by callgrind, all at once (a count does not
    depend on what else runs); a tool that fails is left out."""
    runs = []
    for i, (name, cmd, _) in enumerate(tools):
        # Each writes a picture of its own, of the extension its command gives.
        cmd = cmd[:2] + [os.path.join(TMP, 'counted-%d%s' % (i, os.path.splitext(c)[1]))
                         for c in cmd[2:]]
        out = os.path.join(TMP, 'callgrind-%d' % i)
        p = subprocess.Popen(['valgrind', '--tool=callgrind', '--callgrind-out-file=' + out] +
                             cmd, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        runs.append((name, p, out))
    counted = {}
    for name, p, out in runs:
        if p.wait() != 0:
            print('%d %s: failed under callgrind' % (n, name), file=sys.stderr)
            continue
        with open(out) as f:
            for line in f:
                if line.startswith('summary:') or line.startswith('totals:'):
                    counted[name] = int(line.split()[1])
        print('%d %s: %.3f G instructions' % (n, name, counted.get(name, 0) / 1e9),
              file=sys.stderr)
    for f in os.listdir(TMP):
        if f.startswith('counted-') or f.startswith('callgrind-'):
            os.remove(os.path.join(TMP, f))
    return counted


# The drawings: the city plan, a CAD sheet's mix of entities with every group a CAD program
# writes (mixedgen.py), or a labelled schematic, a quarter of it short texts (textgen.py).
GENERATORS = {'city': 'citygen.py', 'mixed': 'mixedgen.py', 'texts': 'textgen.py'}


def drawing(work, n, kind='city'):
    path = os.path.join(work, '%s-%d.dxf' % (kind, n))
    if not os.path.exists(path):
        subprocess.run([sys.executable, os.path.join(HERE, GENERATORS[kind]), str(n), path],
                       check=True)
    with open(path, 'rb') as f:  # into the page cache
        while f.read(1 << 24):
            pass
    return path


def main():
    ap = argparse.ArgumentParser(description=__doc__.split('\n\n')[0])
    ap.add_argument('--sizes', default='100000,1000000,10000000')
    ap.add_argument('--drawing', choices=sorted(GENERATORS), default='city',
                    help='the city plan, the mix of a CAD sheet (R2000, every group), or a '
                    'schematic of lines, circles, arcs and short labels')
    ap.add_argument('--build', default='build/default')
    ap.add_argument('--work', default='build/citygen')
    ap.add_argument('--ezdxf-timeout', type=float, default=1800)
    ap.add_argument('--ezdxf-memory-gb', type=float, default=16)
    # At 100k entities ezdxf took 2.8 GB and eight minutes; it grows with the drawing, so 1M
    # would not fit in 24 GB.
    ap.add_argument('--ezdxf-max', type=int, default=100000, help='largest size ezdxf is given')
    ap.add_argument('--no-ezdxf', action='store_true')
    # What a program does, unlike how long the host lets it take, does not depend on the host's
    # other guests: callgrind's count of its instructions is the same from run to run.
    ap.add_argument('--instructions-max', type=int, default=1000000,
                    help='largest size whose instructions callgrind counts (0: none)')
    # Five: on a host whose other guests slow a program for minutes at a time, three turns of
    # 10M entities (a quarter of an hour) have left the floor all fast turns and dxfview none.
    ap.add_argument('--turns', type=int, default=5,
                    help='turns of the floor and dxfview (the best time of each is kept)')
    # A run of a second is moved by the host's other guests far more, for its length, than one
    # of a minute; more turns of it cost little.
    ap.add_argument('--small-turns', type=int, default=9,
                    help='turns at sizes under 1M entities, if more than --turns')
    a = ap.parse_args()
    os.makedirs(a.work, exist_ok=True)
    dxfview = os.path.join(a.build, 'dxfview', 'dxfview')
    floor = os.path.join(a.build, 'bench', 'dxfview', 'dxf-floor')
    reading = os.path.join(a.build, 'bench', 'dxfview', 'dxf-read')
    for p in (dxfview, floor, reading):
        if not os.access(p, os.X_OK):
            sys.exit('run.py: %s is not built' % p)
    rows = []
    for size in a.sizes.split(','):
        kind, _, n = size.rpartition(':')
        kind, n = kind or a.drawing, int(n)
        if kind not in GENERATORS:
            sys.exit('run.py: no drawing %r' % kind)
        path = drawing(a.work, n, kind)
        mb = os.path.getsize(path) / 1e6
        svg, png = os.path.join(a.work, 'out-%d.svg' % n), os.path.join(a.work, 'out-%d.png' % n)
        tools = [('floor (dxflib)', [floor, path], {}),
                 ('dxfview SVG', [dxfview, path, svg], {}),
                 ('dxfview PNG', [dxfview, path, png], {}),
                 ('dxfview reading', [reading, path], {})]
        if not a.no_ezdxf and n <= a.ezdxf_max:
            tools.append(('ezdxf PNG', ['/usr/bin/python3', os.path.join(HERE, 'ezdxf_png.py'),
                                        path, png],
                          {'timeout': a.ezdxf_timeout,
                           'memory': int(a.ezdxf_memory_gb * (1 << 30))}))
        turns = max(1, a.turns if n >= 1000000 else max(a.turns, a.small_turns))
        best = {}  # name: (seconds, kib, rc, size), the best time of its turns
        renders = {}  # name: the best render time of its turns
        for turn in range(turns):
            for name, cmd, kw in tools:
                if name.startswith('ezdxf') and turn > 0:
                    continue
                seconds, kib, rc, render = run(cmd, **kw)
                if rc == 0 and render is not None:
                    renders[name] = min(render, renders.get(name, render))
                out = svg if 'SVG' in name else png
                size = os.path.getsize(out) / 1e6 if rc == 0 and os.path.exists(out) else None
                for f in (svg, png):
                    if os.path.exists(f):
                        os.remove(f)
                print('%d %s: %.2f s, %.1f MB, %s' % (n, name, seconds, kib / 1024, rc),
                      file=sys.stderr)
                was = best.get(name)
                if was is not None and was[2] != 0:
                    continue  # a failure stays
                if was is None or rc != 0 or seconds < was[0]:
                    best[name] = (seconds, max(kib, was[1] if was else 0), rc, size)
                else:
                    best[name] = (was[0], max(kib, was[1]), was[2], was[3])
        counted = instructions(tools[:3], n) if n <= a.instructions_max else {}
        base = None
        for name, _, _ in tools:
            seconds, kib, rc, size = best[name]
            if base is None:
                base = (seconds, counted.get(name)) if rc == 0 else (float('nan'), None)
            rows.append((kind, n, mb, name, seconds, kib, rc, size, base, counted.get(name),
                         renders.get(name)))
    # render: dxfview's drawing phase (the picture from the list), its best of the turns, and
    # that to the floor's time.
    print('%-7s %10s %8s  %-15s %9s %9s %9s %9s %9s %9s %9s %9s  %s' % (
        'drawing', 'entities', 'DXF MB', 'program', 'time s', 'x floor', 'render s', 'x floor',
        'peak MB', 'out MB', 'G instr', 'x floor', 'status'))
    for kind, n, mb, name, seconds, kib, rc, size, base, count, render in rows:
        status = 'ok' if rc == 0 else 'timeout' if rc == 'timeout' else 'failed (%s)' % rc
        print('%-7s %10d %8.1f  %-15s %9.2f %9s %9s %9s %9.1f %9s %9s %9s  %s' % (
            kind, n, mb, name, seconds, '%.2f' % (seconds / base[0]) if rc == 0 else '-',
            '%.2f' % render if render is not None else '-',
            '%.2f' % (render / base[0]) if render is not None and rc == 0 else '-', kib / 1024,
            '%.1f' % size if size is not None else '-',
            '%.2f' % (count / 1e9) if count else '-',
            '%.2f' % (count / base[1]) if count and base[1] else '-', status))
    return 0


if __name__ == '__main__':
    try:
        sys.exit(main())
    finally:
        shutil.rmtree(TMP, ignore_errors=True)

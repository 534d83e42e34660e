#!/usr/bin/env python3
"""dxfview --serve measured: what a user waits for, and what they would do instead.

    serve_bench.py DXFVIEW DRAWING.dxf... [--svg-too N] [--tiles K] [--out DIR]

For each drawing: the time from the start to the first full view (the address line, then the
four tiles of level 1, which a browser window of 1280 x 800 shows first); tile latency p50, p95
and max at the deepest level, a middle level and level 0, cold (each tile's first fetch) and
warm (the same tiles again); the server's peak memory (VmHWM). With --svg-too, for drawings of
at most N entities: dxfview's SVG of the same drawing opened in headless chromium (time to a
screenshot, peak memory of chromium and its children), with a timeout of 10 minutes.
"""
import argparse
import http.client
import json
import os
import random
import re
import resource
import subprocess
import sys
import time


def hwm_kb(pid):
    with open('/proc/%d/status' % pid) as f:
        return int(re.search(r'VmHWM:\s+(\d+)', f.read()).group(1))


def pct(v, p):
    v = sorted(v)
    return v[min(len(v) - 1, int(p * (len(v) - 1) + 0.5))]


def ms(v):
    return 'p50 %7.1f  p95 %7.1f  max %7.1f ms' % (1e3 * pct(v, 0.5), 1e3 * pct(v, 0.95),
                                                  1e3 * max(v))


def serve(dxfview, drawing, tiles):
    t0 = time.monotonic()
    server = subprocess.Popen([dxfview, '--serve', '--port', '0', drawing],
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    try:
        url = server.stdout.readline().strip()
        t_address = time.monotonic() - t0
        if not url.startswith('http://'):
            return {'error': server.stderr.read()[-500:]}
        host, port = url[7:].split('/')[0].split(':')
        cookie = {'Cookie': 'dxfview_token=' + url.split('token=')[1]}
        conn = http.client.HTTPConnection(host, int(port), timeout=600)

        def get(path):
            t = time.monotonic()
            conn.request('GET', path, headers=cookie)
            r = conn.getresponse()
            body = r.read()
            if r.status != 200:
                raise SystemExit('%s: %d %s' % (path, r.status, body[:200]))
            return time.monotonic() - t, body

        for x in range(2):
            for y in range(2):
                get('/tiles/1/%d/%d.png' % (x, y))
        t_view = time.monotonic() - t0
        info = json.loads(get('/drawing.json')[1])
        t = info['tiles']
        b = info['bounds']
        top = info['max_level']
        levels = {'deepest': top, 'middle': top // 2, 'level 0': 0}
        rand = random.Random(28)
        out = {'address': t_address, 'first view': t_view, 'max_level': top,
               'order': info.get('order', '?'), 'groups': info['counts']['groups']}
        for name, z in levels.items():
            n = 1 << z
            side = t['side'] / n

            def cell(v, lo):
                return max(0, min(n - 1, int((v - lo) / side)))
            xs = (cell(b[0], t['x0']), cell(b[2], t['x0']))
            ys = (cell(t['y1'] - b[3], 0), cell(t['y1'] - b[1], 0))
            picks = sorted({(rand.randint(*xs), rand.randint(*ys)) for _ in range(tiles)})
            paths = ['/tiles/%d/%d/%d.png' % (z, x, y) for x, y in picks]
            out[name + ' cold'] = [get(p)[0] for p in paths]
            out[name + ' warm'] = [get(p)[0] for p in paths for _ in range(3 if z == 0 else 1)]
        out['peak KB'] = hwm_kb(server.pid)
        return out
    finally:
        server.terminate()
        server.wait(timeout=120)


def chromium_svg(dxfview, drawing, out):
    svg = os.path.join(out, os.path.splitext(os.path.basename(drawing))[0] + '.svg')
    subprocess.run([dxfview, drawing, svg], check=True, stdout=subprocess.DEVNULL)
    shot = svg + '.png'
    before = resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss
    t0 = time.monotonic()
    try:
        subprocess.run(['chromium', '--headless=new', '--no-sandbox', '--disable-gpu',
                        '--window-size=1280,800', '--screenshot=' + shot,
                        '--user-data-dir=' + os.path.join(out, 'chromium-profile'),
                        'file://' + os.path.abspath(svg)], check=True, timeout=600,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    except subprocess.TimeoutExpired:
        return {'svg MB': os.path.getsize(svg) / 1e6, 'chromium': 'timed out after 600 s'}
    t = time.monotonic() - t0
    peak = resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss
    size = os.path.getsize(svg) / 1e6
    os.remove(svg)
    return {'svg MB': size, 'chromium s': t,
            'chromium peak KB': peak if peak > before else '(below an earlier child)'}


def main():
    ap = argparse.ArgumentParser(description=__doc__.split('\n\n')[0])
    ap.add_argument('dxfview')
    ap.add_argument('drawings', nargs='+')
    ap.add_argument('--svg-too', type=int, default=0, metavar='N')
    ap.add_argument('--tiles', type=int, default=30)
    ap.add_argument('--out', default='build/serve-bench')
    a = ap.parse_args()
    os.makedirs(a.out, exist_ok=True)
    for d in a.drawings:
        r = serve(a.dxfview, d, a.tiles)
        print('%s' % d)
        if 'error' in r:
            print('  failed: %s' % r['error'])
            continue
        print('  order %s, %d groups, max level %d; address after %.2f s, first full view %.2f s,'
              ' peak memory %d KB' % (r['order'], r['groups'], r['max_level'], r['address'],
                                      r['first view'], r['peak KB']))
        for name in ('deepest', 'middle', 'level 0'):
            for kind in ('cold', 'warm'):
                v = r['%s %s' % (name, kind)]
                print('  %-8s %-4s %3d tiles  %s' % (name, kind, len(v), ms(v)))
        m = re.search(r'(\d+)', os.path.basename(d))
        if a.svg_too and m and int(m.group(1)) <= a.svg_too:
            c = chromium_svg(a.dxfview, d, a.out)
            print('  chromium on dxfview\'s SVG: %s' % ', '.join(
                '%s %s' % (k, ('%.1f' % v) if isinstance(v, float) else v) for k, v in c.items()))
        sys.stdout.flush()


if __name__ == '__main__':
    sys.exit(main())

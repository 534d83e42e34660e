#!/usr/bin/env python3
"""dxfview --serve under load: 8 clients fetch 2,000 random tiles at once.

    load_test.py DXFVIEW DRAWING.dxf

Every answer must be a PNG (status 200), and the server's memory after the second 1,000 must be
within 8 MB of what it was after the first 1,000 (by then the kept outer levels are drawn and
every thread has its buffers; a leak of a tile's picture or walk each time would pass that).
Prints the latencies.
"""
import http.client
import json
import random
import statistics
import subprocess
import sys
import threading
import time

CLIENTS, TILES = 8, 2000
KEPT_LEVELS = 3  # Served::kKeptLevels


def rss_kb(pid):
    with open('/proc/%d/status' % pid) as f:
        for line in f:
            if line.startswith('VmRSS:'):
                return int(line.split()[1])
    return 0


def main():
    dxfview, drawing = sys.argv[1], sys.argv[2]
    server = subprocess.Popen([dxfview, '--serve', '--port', '0', drawing],
                              stdout=subprocess.PIPE, text=True)
    try:
        url = server.stdout.readline().strip()
        host_port, token = url[len('http://'):].split('/')[0], url.split('token=')[1]
        host, port = host_port.split(':')
        cookie = {'Cookie': 'dxfview_token=' + token}

        def get(conn, path):
            t0 = time.monotonic()
            conn.request('GET', path, headers=cookie)
            r = conn.getresponse()
            body = r.read()
            return r.status, body, time.monotonic() - t0

        conn = http.client.HTTPConnection(host, int(port), timeout=60)
        status, body, _ = get(conn, '/drawing.json')
        assert status == 200, status
        max_level = json.loads(body)['max_level']
        # The kept levels first, so that what grows after is not the store.
        for z in range(min(KEPT_LEVELS, max_level) + 1):
            for x in range(1 << z):
                for y in range(1 << z):
                    assert get(conn, '/tiles/%d/%d/%d.png' % (z, x, y))[0] == 200
        conn.close()
        rand = random.Random(28)
        paths = []
        for _ in range(TILES):
            z = rand.randint(0, max_level)
            paths.append((z, '/tiles/%d/%d/%d.png' % (z, rand.randrange(1 << z),
                                                      rand.randrange(1 << z))))
        errors, latencies = [], {}
        lock = threading.Lock()

        def client(mine):
            c = http.client.HTTPConnection(host, int(port), timeout=60)
            for z, p in mine:
                try:
                    status, body, t = get(c, p)
                    ok = status == 200 and body[:4] == b'\x89PNG'
                except (OSError, http.client.HTTPException) as e:
                    ok, t, status = False, 0, str(e)
                    c = http.client.HTTPConnection(host, int(port), timeout=60)
                with lock:
                    if not ok:
                        errors.append((p, status))
                    latencies.setdefault(z, []).append(t)

        def run(some):
            threads = [threading.Thread(target=client, args=(some[i::CLIENTS],))
                       for i in range(CLIENTS)]
            for t in threads:
                t.start()
            for t in threads:
                t.join()
            return rss_kb(server.pid)

        t0 = time.monotonic()
        before = run(paths[:TILES // 2])
        after = run(paths[TILES // 2:])
        wall = time.monotonic() - t0
        every = sorted(t for v in latencies.values() for t in v)
        print('%d tiles by %d clients in %.2f s; memory %d KB after the first half, %d KB after'
              % (TILES, CLIENTS, wall, before, after))
        for z in sorted(latencies):
            v = sorted(latencies[z])
            print('  level %2d: %4d tiles, p50 %7.1f ms, p95 %7.1f ms, max %7.1f ms' % (
                z, len(v), 1e3 * statistics.median(v), 1e3 * v[int(0.95 * (len(v) - 1))],
                1e3 * v[-1]))
        print('  all     : p50 %.1f ms, p95 %.1f ms, max %.1f ms' % (
            1e3 * statistics.median(every), 1e3 * every[int(0.95 * (len(every) - 1))],
            1e3 * every[-1]))
        failed = False
        if errors:
            print('FAIL: %d errors, the first %s' % (len(errors), errors[:3]))
            failed = True
        if after > before + 8 * 1024:
            print('FAIL: memory grew by %d KB' % (after - before))
            failed = True
        print('ok' if not failed else 'FAIL')
        return 1 if failed else 0
    finally:
        server.terminate()
        server.wait(timeout=30)


if __name__ == '__main__':
    sys.exit(main())

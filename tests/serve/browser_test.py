#!/usr/bin/env python3
"""dxfview --serve in a real browser: chromium headless through selenium.

    browser_test.py DXFVIEW OUT_DIR

Makes a floor plan (ezdxf) in OUT_DIR, serves it on a free port, opens the page, waits for
the tiles, zooms in twice (once with the keyboard, once with the zoom button), switches the
layer DOORS off, searches a room's label and follows the result. The map's screenshot is then
compared with dxfview's PNG of the same window of the drawing with DOORS off: ink of either
with no ink of the other within 2 px stays within a few pixels, as png_vs_svg.py counts it.
Also: the tiles changed when the layer went off, and a request without the token is refused.
Run by Debian's /usr/bin/python3 (numpy, matplotlib, ezdxf, selenium).
"""
import os
import subprocess
import sys
import time
import urllib.error
import urllib.request

import ezdxf
import matplotlib.image
import numpy
from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys

RADIUS = 2
FRACTION, FLOOR = 0.01, 25
INK, FAINT = 0.25, 0.05
WIDTH, HEIGHT = 900, 700  # the browser's window


def floor_plan(path, hidden_doors):
    doc = ezdxf.new('R2010')
    doc.layers.add('WALLS', color=7)
    doors = doc.layers.add('DOORS', color=1)
    doc.layers.add('LABELS', color=5)
    if hidden_doors:
        doors.off()
    msp = doc.modelspace()
    n = 0
    for row in range(6):
        for col in range(8):
            x, y = col * 10, row * 8
            msp.add_lwpolyline([(x, y), (x + 10, y), (x + 10, y + 8), (x, y + 8)], close=True,
                               dxfattribs={'layer': 'WALLS'})
            msp.add_arc((x + 2, y), 1.5, 0, 90, dxfattribs={'layer': 'DOORS'})
            msp.add_line((x + 2, y), (x + 2, y + 1.5), dxfattribs={'layer': 'DOORS'})
            n += 1
            msp.add_text('Room %d' % n, dxfattribs={'layer': 'LABELS', 'height': 0.8,
                                                   'insert': (x + 3, y + 4)})
    doc.saveas(path)


def darkness(path):
    return (1 - matplotlib.image.imread(path)[:, :, :3]).max(axis=2)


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


def tiles_loaded(driver):
    return driver.execute_script(
        "const t = [...document.querySelectorAll('.leaflet-tile')];"
        "return window.dxfviewMap !== undefined && t.length > 0 && "
        "t.every(i => i.complete && i.classList.contains('leaflet-tile-loaded')) && "
        "!document.querySelector('.leaflet-zoom-anim');")


def wait(driver, what, timeout=30):
    end = time.time() + timeout
    while time.time() < end:
        if what(driver):
            time.sleep(0.3)  # Leaflet's fade of the last tiles
            if what(driver):
                return
        time.sleep(0.1)
    raise SystemExit('FAIL: timed out waiting for the page')


def main():
    dxfview, out = sys.argv[1], sys.argv[2]
    os.makedirs(out, exist_ok=True)
    plan, plan_off = os.path.join(out, 'plan.dxf'), os.path.join(out, 'plan-doors-off.dxf')
    floor_plan(plan, False)
    floor_plan(plan_off, True)
    server = subprocess.Popen([dxfview, '--serve', '--port', '0', plan], stdout=subprocess.PIPE,
                              text=True)
    try:
        url = server.stdout.readline().strip()
        assert url.startswith('http://127.0.0.1:') and '?token=' in url, url
        base = url.split('?')[0]
        try:
            urllib.request.urlopen(base + 'drawing.json')
            raise SystemExit('FAIL: served without the token')
        except urllib.error.HTTPError as e:
            assert e.code == 403, e.code
        options = webdriver.ChromeOptions()
        for a in ('--headless=new', '--no-sandbox', '--disable-gpu', '--force-device-scale-factor=1',
                  '--window-size=%d,%d' % (WIDTH, HEIGHT), '--hide-scrollbars'):
            options.add_argument(a)
        driver = webdriver.Chrome(service=Service('/usr/bin/chromedriver'),
                                  options=options)
        try:
            return run(driver, dxfview, url, plan_off, out)
        finally:
            driver.quit()
    finally:
        server.terminate()
        rc = server.wait(timeout=30)
        if rc != 0:
            raise SystemExit('FAIL: dxfview --serve exited %d on SIGTERM' % rc)


def shot(driver, path):
    # The map alone: its controls and the search's marker are not the drawing.
    driver.execute_script(
        "document.querySelectorAll('.leaflet-control-container, .leaflet-overlay-pane')"
        ".forEach(e => e.style.visibility = 'hidden');")
    driver.find_element(By.ID, 'map').screenshot(path)
    driver.execute_script(
        "document.querySelectorAll('.leaflet-control-container, .leaflet-overlay-pane')"
        ".forEach(e => e.style.visibility = '');")


def run(driver, dxfview, url, plan_off, out):
    driver.get(url)
    wait(driver, tiles_loaded)
    assert '?token' not in driver.current_url, 'the token stays in the address bar'
    z0 = driver.execute_script('return dxfviewMap.getZoom()')
    driver.find_element(By.ID, 'map').send_keys(Keys.ADD)  # the keyboard (with shift, + zooms by 3)
    wait(driver, tiles_loaded)
    driver.find_element(By.CSS_SELECTOR, '.leaflet-control-zoom-in').click()
    wait(driver, tiles_loaded)
    z2 = driver.execute_script('return dxfviewMap.getZoom()')
    assert z2 == z0 + 2, (z0, z2)
    before = os.path.join(out, 'doors-on.png')
    shot(driver, before)
    driver.find_element(By.CSS_SELECTOR, 'input[data-layer="DOORS"]').click()
    wait(driver, lambda d: tiles_loaded(d) and d.execute_script(
        "return [...document.querySelectorAll('.leaflet-tile')].every(i => i.src.includes('hide=DOORS'))"))
    after = os.path.join(out, 'doors-off.png')
    shot(driver, after)
    if numpy.array_equal(darkness(before), darkness(after)):
        raise SystemExit('FAIL: switching DOORS off changed nothing')
    q = driver.find_element(By.ID, 'q')
    q.send_keys('Room 37', Keys.ENTER)
    wait(driver, lambda d: d.find_elements(By.CSS_SELECTOR, '#results button'))
    found = driver.find_elements(By.CSS_SELECTOR, '#results button')
    assert any('Room 37' in b.text for b in found), [b.text for b in found]
    next(b for b in found if b.text.startswith('Room 37')).click()
    wait(driver, tiles_loaded)
    view = driver.execute_script(
        "const b = dxfviewMap.getBounds(), s = dxfviewMap.getSize(), c = dxfviewMap.getCenter();"
        "return [b.getWest(), b.getSouth(), b.getEast(), b.getNorth(), s.x, s.y, c.lng, c.lat];")
    x0, y0, x1, y1, w, h, cx, cy = view
    # Room 37 is row 4, column 4: its label at (43, 36).
    assert abs(cx - 43) < 1 and abs(cy - 36) < 1, (cx, cy)
    driver.save_screenshot(os.path.join(out, 'page.png'))  # for a look
    mine_path = os.path.join(out, 'map.png')
    shot(driver, mine_path)
    theirs_path = os.path.join(out, 'dxfview.png')
    subprocess.run([dxfview, '--window', '%.17g,%.17g,%.17g,%.17g' % (x0, y0, x1, y1),
                    '--size', '%dx%d' % (w, h), plan_off, theirs_path], check=True,
                   stdout=subprocess.DEVNULL)
    mine, theirs = darkness(mine_path), darkness(theirs_path)
    if mine.shape != theirs.shape:
        raise SystemExit('FAIL: map %s, dxfview %s' % (mine.shape, theirs.shape))
    missing = int(((theirs > INK) & ~grow(mine > FAINT, RADIUS)).sum())
    extra = int(((mine > INK) & ~grow(theirs > FAINT, RADIUS)).sum())
    ink = int((theirs > INK).sum())
    limit = max(FLOOR, FRACTION * ink)
    ok = missing <= limit and extra <= limit and ink > 0
    print('%s map against dxfview --window: ink %d, missing %d, extra %d (at most %d)' % (
        'ok  ' if ok else 'FAIL', ink, missing, extra, limit))
    return 0 if ok else 1


if __name__ == '__main__':
    sys.exit(main())

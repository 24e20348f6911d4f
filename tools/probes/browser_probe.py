#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""The page's figures in headless chromium: page load to title (the page's own clock, from
its navigation's start to the first picture with the title), key to canvas (from the DOM key
event to the next picture drawn, p50/p95), and the game's CPU at a prompt (chromium's processes
with the game minus the same with a blank page, over 10 s each), with the game's tab shown and
hidden behind a blank one. Read, never asserted.

Usage: /usr/bin/python3 tools/probes/browser_probe.py PAGE_FOLDER [--keys N] [--query ?sound=0]
(Debian's python3, which has python3-websockets.)
"""
import argparse
import asyncio
import os
import random
import statistics
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', 'tests',
                                'browser'))
import page_driver  # noqa: E402

TICKS = os.sysconf('SC_CLK_TCK')

TITLE_HOOK = """window.risenOnPicture = function () {
  if (!window.risenTitleAt && risenScreenText().includes('Press any key when you'))
    window.risenTitleAt = performance.now();
};"""


def group_cpu_seconds(pgid):
    total = 0
    for pid in os.listdir('/proc'):
        if not pid.isdigit():
            continue
        try:
            with open(f'/proc/{pid}/stat') as f:
                fields = f.read().rsplit(')', 1)[1].split()
        except OSError:
            continue
        if int(fields[2]) == pgid:
            total += int(fields[11]) + int(fields[12])
    return total / TICKS


async def cpu_share(browser, seconds=10):
    before = group_cpu_seconds(browser.process.pid)
    start = time.monotonic()
    await asyncio.sleep(seconds)
    return (group_cpu_seconds(browser.process.pid) - before) / (time.monotonic() - start) * 100


async def probe(page, keys, query, loads_wanted):
    server, url = page_driver.start_server(page)
    url += query
    try:
        with page_driver.Browser() as browser:
            blank = await page_driver.Session.open(browser.endpoint, 'about:blank')
            await asyncio.sleep(3)
            idle_blank = await cpu_share(browser)
            # And one blank tab behind another, as the game's is when hidden.
            front = await page_driver.Session.open(browser.endpoint, 'about:blank')
            await front.send('Target.activateTarget', {'targetId': front.target}, browser=True)
            await asyncio.sleep(2)
            idle_blank_hidden = await cpu_share(browser)
            for tab in (front, blank):
                await tab.send('Target.closeTarget', {'targetId': tab.target}, browser=True)
                await tab.close()

            # On the page's own clock, from the start of its navigation to the first picture
            # drawn with the title (the browser's own start-up for a new tab left out).
            loads = []
            for i in range(loads_wanted):
                s = await page_driver.Session.open(browser.endpoint, url, TITLE_HOOK)
                loads.append(await s.wait_for('window.risenTitleAt', 120, 'the title') / 1000)
                if i + 1 < loads_wanted:
                    await s.send('Target.closeTarget', {'targetId': s.target}, browser=True)
                    await s.close()

            await s.type_text('x')
            await s.wait_for("risenScreenText().includes('pay for a team of oxen')", 60)
            await asyncio.sleep(2)
            idle_game = await cpu_share(browser)

            # Hidden: a blank tab brought to the front, as a player switching tabs does.
            front = await page_driver.Session.open(browser.endpoint, 'about:blank')
            await front.send('Target.activateTarget', {'targetId': front.target}, browser=True)
            await s.wait_for("document.visibilityState === 'hidden'", 30, 'the game hidden')
            await asyncio.sleep(2)
            idle_hidden = await cpu_share(browser)
            await front.send('Target.closeTarget', {'targetId': front.target}, browser=True)
            await front.close()
            await s.send('Target.activateTarget', {'targetId': s.target}, browser=True)
            await s.wait_for("document.visibilityState === 'visible'", 30, 'the game shown')

            await s.eval("window.risenLatencies = []; window.risenKeyAt = null;"
                         "addEventListener('keydown', function () {"
                         " risenKeyAt = performance.now(); });"
                         "window.risenOnPicture = function () { if (risenKeyAt !== null) {"
                         " risenLatencies.push(performance.now() - risenKeyAt);"
                         " risenKeyAt = null; } };")
            for i in range(keys):
                if i % 2 == 0:
                    await s.type_text('7')
                else:
                    await s.key('Backspace', 'Backspace', None, 8)
                await s.wait_for(f'risenLatencies.length >= {i + 1}', 30, 'the picture')
                await asyncio.sleep(random.uniform(0.05, 0.25))
            latencies = sorted(await s.eval('risenLatencies'))
            await s.close()
    finally:
        page_driver.stop(server)
    return loads, latencies, idle_game, idle_hidden, idle_blank, idle_blank_hidden


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('page')
    parser.add_argument('--keys', type=int, default=200)
    parser.add_argument('--query', default='', help='after the URL, such as ?sound=0')
    parser.add_argument('--loads', type=int, default=3, help='page loads to time')
    args = parser.parse_args()
    loads, lat, game, hidden, blank, blank_hidden = asyncio.run(
        probe(args.page, args.keys, args.query, args.loads))
    for name in ('road-of-the-risen.wasm', 'road-of-the-risen.js', 'road-of-the-risen.worker.js'):
        path = os.path.join(args.page, name)
        import gzip
        with open(path, 'rb') as f:
            data = f.read()
        print(f'{name}: {len(data) / 1024:.0f} KB raw, '
              f'{len(gzip.compress(data, 9)) / 1024:.0f} KB gzipped')
    print('page load -> title: ' + ', '.join(f'{x:.2f}' for x in loads) +
          f' s (median {statistics.median(loads):.2f} s)')
    p95 = lat[min(len(lat) - 1, int(len(lat) * 0.95))]
    print(f'key -> canvas ({len(lat)} keys): p50 {statistics.median(lat):.1f} ms, '
          f'p95 {p95:.1f} ms')
    print(f'CPU at a prompt: chromium with the game {game:.1f} %, with a blank page {blank:.1f} %,'
          f' the game {game - blank:.1f} % of a core')
    print(f'CPU at a prompt, the tab hidden behind a blank one: chromium {hidden:.1f} %, with a'
          f' blank page behind it {blank_hidden:.1f} %, the game {hidden - blank_hidden:.1f} %'
          ' of a core')
    with open('/proc/loadavg') as f:
        print('load average: ' + ' '.join(f.read().split()[:3]))
    return 0


if __name__ == '__main__':
    sys.exit(main())

#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""The page on every kind of host, in headless chromium: a document restored from the
back/forward cache before the page was isolated loads again (a host without the isolation
headers, `python3 -m http.server`); played with the server gone and installable (the web app
manifest and the installability DevTools reports), a new build's files in place of the old; one sharp size of game pixel at device-pixel
ratios 1, 1.25, 1.5 and 2; nothing drawn while hidden, the picture right when shown again;
from a file, and in frames whose page allows isolation or does not,
one sentence instead of a reload loop.

Usage: page_hosts_tests.py PAGE_FOLDER STANDIN_PAGE_FOLDER GOLDEN_DIR
"""
import asyncio
import base64
import functools
import http.server
import os
import re
import shutil
import subprocess
import sys
import tempfile
import threading
import unittest
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import page_driver  # noqa: E402
import page_tests  # noqa: E402

TITLE = "window.risenScreenText && risenScreenText().includes('Press any key when you')"
# The service worker's stores, once it is in charge and has the game's files.
KEPT_STORES = ("(navigator.serviceWorker.controller ? caches.keys() : Promise.resolve([]))"
               ".then(names => names.filter(n => n.startsWith('risen-')))")
WORKER_SOURCE = os.path.join(page_driver.ROOT, 'frontends', 'browser', 'page', 'sw.js')
PAGE_VERSION = os.path.join(page_driver.ROOT, 'frontends', 'browser', 'page_version.cmake')
CANNOT_RUN = 'window.risenCannotRun'


class StaticHost:
    """`python3 -m http.server` in the page's folder: no isolation headers at all."""

    def __init__(self, folder):
        self.folder = folder

    def __enter__(self):
        self.process = subprocess.Popen(
            [sys.executable, '-u', '-m', 'http.server', '--bind', '127.0.0.1', '0'],
            cwd=self.folder, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True,
            preexec_fn=page_driver.dies_with_this_process())
        line = page_driver.read_line(self.process, 30)
        m = re.search(r'port (\d+)', line)
        if not m:
            self.__exit__()
            raise RuntimeError('http.server said: ' + line)
        self.url = f'http://127.0.0.1:{m.group(1)}/'
        return self

    def __exit__(self, *exc):
        page_driver.stop(self.process)


class FramingPage:
    """A page of another origin (localhost, where the game is on 127.0.0.1) that shows the
    game in a frame, with or without allowing it cross-origin isolation."""

    def __init__(self, game_url, allow):
        frame = (f'<iframe id="game" src="{game_url}" width="900" height="500"'
                 + (' allow="cross-origin-isolated"' if allow else '') + '></iframe>')
        page = f'<!DOCTYPE html><title>A portal</title>{frame}'.encode()

        class Handler(http.server.BaseHTTPRequestHandler):
            def do_GET(self):
                self.send_response(200)
                self.send_header('Content-Type', 'text/html')
                if allow:
                    self.send_header('Cross-Origin-Opener-Policy', 'same-origin')
                    self.send_header('Cross-Origin-Embedder-Policy', 'require-corp')
                self.end_headers()
                self.wfile.write(page)

            def log_message(self, *args):
                pass

        self.server = http.server.ThreadingHTTPServer(('127.0.0.1', 0), Handler)
        self.url = f'http://localhost:{self.server.server_address[1]}/'

    def __enter__(self):
        self.thread = threading.Thread(target=self.server.serve_forever, daemon=True)
        self.thread.start()
        return self

    def __exit__(self, *exc):
        self.server.shutdown()
        self.server.server_close()
        self.thread.join(10)


def run_browser(body):
    async def go():
        with page_driver.Browser() as browser:
            await body(browser)
    asyncio.run(go())


async def open_page(browser, url, init_script=None, before_load=None):
    return await page_driver.Session.open(browser.endpoint, url, init_script, before_load)


def navigations(s):
    """The main frame's documents so far."""
    return [e for e in s.events if e['method'] == 'Page.frameNavigated' and
            e.get('sessionId') == s.session and 'parentId' not in e['params']['frame']]


class Reload(unittest.TestCase):
    def test_a_document_restored_before_it_was_isolated_loads_again(self):
        """Left and gone back to, a document the service worker never answered comes back from
        the back/forward cache: it must load again to play. (The browser is kept from the
        worker until the page is left, so that the first document stays unisolated.)"""
        restored = ("addEventListener('pageshow', function (e) {"
                    " if (e.persisted) sessionStorage.setItem('restored', '1'); });")

        async def body(browser):
            async def without_the_worker(s):
                await s.send('Network.enable')
                await s.send('Network.setBypassServiceWorker', {'bypass': True})
            with StaticHost(page_tests.PAGE) as host:
                s = await open_page(browser, host.url, restored, without_the_worker)
                try:
                    await s.wait_for(CANNOT_RUN + " || document.getElementById('note')"
                                     ".textContent.includes('did not isolate')", 60,
                                     'the page giving up on isolation')
                    self.assertFalse(await s.eval('crossOriginIsolated'))
                    await s.send('Page.navigate', {'url': host.url + 'game.js'})
                    await s.wait_for("location.pathname === '/game.js'", 30, 'another page')
                    await s.send('Network.setBypassServiceWorker', {'bypass': False})
                    history = await s.send('Page.getNavigationHistory')
                    back = history['entries'][history['currentIndex'] - 1]
                    await s.send('Page.navigateToHistoryEntry', {'entryId': back['id']})
                    await s.wait_for(TITLE, 90, 'the title after going back')
                    self.assertTrue(await s.eval('crossOriginIsolated'))
                    self.assertEqual(await s.eval("sessionStorage.getItem('restored')"), '1',
                                     'the document was not restored from the cache')
                finally:
                    await s.close()
        run_browser(body)


class Offline(unittest.TestCase):
    def test_it_plays_with_the_server_gone_and_can_be_installed(self):
        async def body(browser):
            server, url = page_driver.start_server(page_tests.PAGE)
            try:
                s = await open_page(browser, url)
                await s.wait_for(TITLE, 90, 'the title')
                manifest = await s.send('Page.getAppManifest')
                self.assertEqual(manifest.get('errors'), [], manifest)
                self.assertIn('"display": "standalone"', manifest.get('data', ''))
                # Every file the page needs is kept once the worker is in charge.
                kept = await s.wait_for(
                    "navigator.serviceWorker.controller && caches.keys().then(names =>"
                    " Promise.all(names.map(n => caches.open(n).then(c => c.keys()))))"
                    ".then(lists => lists.flat().map(r => r.url.split('/').pop()))"
                    ".then(names => names.includes('road-of-the-risen.wasm') && names)",
                    60, 'the files kept')
                for name in os.listdir(page_tests.PAGE):
                    if name != 'sw.js':
                        self.assertIn(name, kept)
                # Chromium says why a page cannot be installed; it must have nothing to say.
                errors = await s.wait_for(
                    "true", 5) and await s.send('Page.getInstallabilityErrors')
                self.assertEqual(errors.get('installabilityErrors'), [], errors)
            finally:
                page_driver.stop(server)
            try:
                await s.send('Page.reload', {'ignoreCache': False})
                await s.wait_for(TITLE, 90, 'the title with the server gone')
                self.assertTrue(await s.eval('crossOriginIsolated'))
                await s.type_text('x')
                await s.wait_for("risenScreenText().includes('pay for a team of oxen')", 60,
                                 'the game going on offline')
            finally:
                await s.close()
        run_browser(body)


class NewBuild(unittest.TestCase):
    def test_a_new_build_replaces_the_files_kept_for_offline_play(self):
        """The folder served is made again by a build that changed a file: at the next load
        the page keeps the new build's files, the old ones go, and with the server gone it is
        the new build that plays."""
        marker = '// made again by another build'

        async def body(browser):
            with tempfile.TemporaryDirectory() as folder:
                page = os.path.join(folder, 'web')
                shutil.copytree(page_tests.PAGE, page)
                server, url = page_driver.start_server(page)
                try:
                    s = await open_page(browser, url)
                    await s.wait_for(TITLE, 90, 'the title')
                    first = await s.wait_for(KEPT_STORES, 60, 'the files kept')
                    with open(os.path.join(page, 'game.js'), 'a') as f:
                        f.write(marker + '\n')
                    subprocess.run(['cmake', '-DFOLDER=' + page, '-DWORKER=' + WORKER_SOURCE,
                                    '-P', PAGE_VERSION], check=True)
                    await s.send('Page.reload', {})
                    await s.wait_for(TITLE, 90, 'the title of the new build')
                    stores = await s.wait_for(
                        f'{KEPT_STORES}.then(names => names.length === 1 && '
                        f'names[0] !== {first[0]!r} && names)', 60, "the new build's store")
                    self.assertEqual(len(first), 1, first)
                    self.assertNotEqual(stores, first)
                finally:
                    page_driver.stop(server)
                await s.send('Page.reload', {})
                await s.wait_for(TITLE, 90, 'the title with the server gone')
                self.assertTrue(await s.eval(f"fetch('game.js').then(r => r.text())"
                                             f".then(t => t.includes({marker!r}))"))
                await s.close()
        run_browser(body)


def png_pixels(data):
    """An 8-bit RGB or RGBA PNG (as chromium writes them) as (width, height, rows of RGB
    tuples)."""
    assert data[:8] == b'\x89PNG\r\n\x1a\n'
    at, idat = 8, b''
    while at < len(data):
        length = int.from_bytes(data[at:at + 4], 'big')
        kind, chunk = data[at + 4:at + 8], data[at + 8:at + 8 + length]
        if kind == b'IHDR':
            width, height = int.from_bytes(chunk[0:4], 'big'), int.from_bytes(chunk[4:8], 'big')
            depth, colour = chunk[8], chunk[9]
            assert depth == 8 and colour in (2, 6), (depth, colour)
            step = 3 if colour == 2 else 4
        elif kind == b'IDAT':
            idat += chunk
        at += 12 + length
    raw = zlib.decompress(idat)
    stride = width * step
    rows, previous = [], bytearray(stride)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            left = line[i - step] if i >= step else 0
            up = previous[i]
            corner = previous[i - step] if i >= step else 0
            if kind == 1:
                line[i] = (line[i] + left) & 255
            elif kind == 2:
                line[i] = (line[i] + up) & 255
            elif kind == 3:
                line[i] = (line[i] + (left + up) // 2) & 255
            elif kind == 4:
                p = left + up - corner
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                line[i] = (line[i] + (left if pa <= pb and pa <= pc else
                                      up if pb <= pc else corner)) & 255
        rows.append([tuple(line[x * step:x * step + 3]) for x in range(width)])
        previous = line
    return width, height, rows


def runs(pixels):
    """The lengths of the runs of one colour along a row of pixels."""
    out, start = [], 0
    for i in range(1, len(pixels) + 1):
        if i == len(pixels) or pixels[i] != pixels[start]:
            out.append(i - start)
            start = i
    return out


class Sharp(unittest.TestCase):
    """The title's rows as the screen shows them: every run of one colour along a row or a
    column, the glyphs' strokes among them, is a whole number of game pixels, each the same
    whole number of device pixels."""

    def test_every_stroke_has_one_width_at_every_ratio(self):
        async def body(browser):
            server, url = page_driver.start_server(page_tests.PAGE)
            try:
                for ratio in (1, 1.25, 1.5, 2):
                    with self.subTest(ratio=ratio):
                        await self.check_ratio(browser, url, ratio)
            finally:
                page_driver.stop(server)
        run_browser(body)

    async def check_ratio(self, browser, url, ratio):
        async def at_ratio(s):
            await s.send('Emulation.setDeviceMetricsOverride',
                         {'width': 1400, 'height': 900, 'deviceScaleFactor': ratio,
                          'mobile': False})
        s = await open_page(browser, url, None, at_ratio)
        try:
            await s.wait_for(TITLE, 90, 'the title')
            text = await s.eval('risenScreenText()')
            row = next(i for i, line in enumerate(text.split('\n')) if line.strip())
            left, top, width, height = await s.eval(
                "(function () { const r = document.getElementById('screen')"
                ".getBoundingClientRect(); return [r.left, r.top, r.width, r.height]; })()")
            device = round(width * ratio)
            self.assertEqual(device % 640, 0, f'{width} CSS pixels at ratio {ratio}')
            self.assertAlmostEqual(device, width * ratio, 3)
            n = device // 640
            # Three text rows from the first that holds text, the whole width.
            clip = {'x': left, 'y': top + row * 16 * n / ratio, 'width': width,
                    'height': 48 * n / ratio, 'scale': 1}
            shot = await s.send('Page.captureScreenshot', {'format': 'png', 'clip': clip})
            w, h, rows = png_pixels(base64.b64decode(shot['data']))
            self.assertEqual((w, h), (640 * n, 48 * n))
            columns = [[rows[y][x] for y in range(h)] for x in range(w)]
            for line in rows + columns:
                uneven = [r for r in runs(line) if r % n]
                self.assertFalse(uneven, f'runs of {uneven} device pixels, not of {n}')
            self.assertGreater(len(set(p for line in rows for p in line)), 1, 'no text shown')
        finally:
            await s.send('Target.closeTarget', {'targetId': s.target}, browser=True)
            await s.close()


class Hidden(unittest.TestCase):
    def test_hidden_nothing_is_drawn_and_shown_again_the_picture_is_the_screen(self):
        """Behind another tab the game goes on (a key typed there is taken) but hands over no
        picture; shown again, the canvas reads as the screen does."""
        async def body(browser):
            server, url = page_driver.start_server(page_tests.PAGE)
            try:
                s = await open_page(browser, url)
                await s.wait_for(TITLE, 90, 'the title')
                await s.type_text('x')
                await s.wait_for("risenScreenText().includes('pay for a team of oxen')", 60)
                front = await open_page(browser, 'about:blank')
                await front.send('Target.activateTarget', {'targetId': front.target},
                                 browser=True)
                await s.wait_for("document.visibilityState === 'hidden'", 30, 'hidden')
                await asyncio.sleep(1)
                # Every picture the game composes is announced to the page (the blink's four a
                # second among them).
                await s.eval('window.risenComposed = 0; window.risenPictureReady = (function (f) {'
                             ' return function () { ++risenComposed; f(); }; })'
                             '(window.risenPictureReady)')
                await s.type_text('7')
                await s.wait_for("risenScreenText().includes('oxen? 7')", 60, 'the 7 taken')
                await asyncio.sleep(1.5)
                self.assertEqual(await s.eval('window.risenComposed'), 0)
                await s.send('Target.activateTarget', {'targetId': s.target}, browser=True)
                await s.wait_for("document.visibilityState === 'visible'", 30, 'shown')
                text = (await s.eval('risenScreenText()')).rstrip('\n')
                cursor = (len('How much do you want to pay for a team of oxen? 7'),
                          text.split('\n').index(next(line for line in text.split('\n')
                                                       if 'oxen? 7' in line)))
                deadline = asyncio.get_running_loop().time() + 30
                while True:
                    w, h, pixels = await s.eval(page_tests.CANVAS_PIXELS)
                    shown = page_tests.canvas_text(w, h, base64.b64decode(pixels), {cursor})
                    if shown == text or asyncio.get_running_loop().time() > deadline:
                        break
                    await asyncio.sleep(0.2)
                self.assertEqual(shown, text)
                await front.close()
                await s.close()
            finally:
                page_driver.stop(server)
        run_browser(body)


class Hosts(unittest.TestCase):
    def test_from_a_file_it_says_how_to_serve_it_and_loads_once(self):
        async def body(browser):
            s = await open_page(browser, 'file://' + os.path.join(
                os.path.abspath(page_tests.PAGE), 'index.html'))
            try:
                said = await s.wait_for(CANNOT_RUN, 30, 'the sentence')
                self.assertIn('./play --browser', said)
                self.assertEqual(await s.eval("document.getElementById('note').textContent"),
                                 said)
                await asyncio.sleep(2)
                self.assertEqual(len(navigations(s)), 1, 'the page loaded again')
            finally:
                await s.close()
        run_browser(body)

    def framed(self, allow, check):
        async def body(browser):
            server, url = page_driver.start_server(page_tests.PAGE)
            try:
                with FramingPage(url, allow) as portal:
                    s = await open_page(browser, 'about:blank')
                    try:
                        await s.send('Target.setAutoAttach', {
                            'autoAttach': True, 'waitForDebuggerOnStart': False,
                            'flatten': True})
                        await s.send('Page.navigate', {'url': portal.url})
                        attached = await s.wait_event(
                            'Target.attachedToTarget',
                            lambda p: p['targetInfo']['type'] == 'iframe', 60)
                        frame = page_driver.Session.__new__(page_driver.Session)
                        frame.__dict__.update(s.__dict__)
                        frame.session = attached['sessionId']
                        await frame.send('Runtime.enable')
                        await check(frame)
                    finally:
                        await s.close()
            finally:
                page_driver.stop(server)
        run_browser(body)

    def test_in_a_frame_that_allows_isolation_it_plays(self):
        async def check(frame):
            await frame.wait_for(TITLE, 90, 'the title in the frame')
            self.assertTrue(await frame.eval('crossOriginIsolated'))
        self.framed(True, check)

    def test_in_a_frame_that_does_not_allow_isolation_it_says_so_without_a_loop(self):
        async def check(frame):
            said = await frame.wait_for(CANNOT_RUN, 60, 'the sentence in the frame')
            self.assertIn('allow="cross-origin-isolated"', said)
            self.assertLessEqual(
                int(await frame.eval("sessionStorage.getItem('risen-reloads') || 0")), 1)
            await asyncio.sleep(2)
            self.assertEqual(await frame.eval(CANNOT_RUN), said, 'the frame loaded again')
        self.framed(False, check)


if __name__ == '__main__':
    page_tests.PAGE, page_tests.STANDIN, page_tests.GOLDEN = sys.argv[1], sys.argv[2], sys.argv[3]
    unittest.main(argv=sys.argv[:1] + sys.argv[4:], verbosity=2)

#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""The game's page in headless chromium: the title, an outfit typed as keys up to the first
status report (every screen on the way equal to the headless runner's transcript) with the
fanfare's buffers without gaps, a whole game with sound to its end, the canvas against the
window's picture, keys that must not leave the page, an error box answered from the keyboard
(the stand-in program's page), leaving the page for another, a plain static host, and
./play --browser itself.

Usage: page_tests.py PAGE_FOLDER STANDIN_PAGE_FOLDER GOLDEN_DIR
"""
import asyncio
import base64
import os
import re
import signal
import socket
import subprocess
import sys
import time
import unittest
import urllib.request

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import page_driver  # noqa: E402

PAGE = STANDIN = GOLDEN = None
SCRIPT = 'outfit_forts_and_eating'
STATUS_SCREEN = 20  # the first status report


def transcript_screens(path):
    """The runner's screens, numbered from 1: the rows as the page exports them."""
    screens = {}
    number = None
    with open(path, encoding='utf-8') as f:
        text = f.read()
    for line in text.split('\n'):
        if line.startswith('=== '):
            parts = line.split()
            number = int(parts[2]) if parts[1] == 'screen' else None
            if number:
                screens[number] = []
        elif number:
            screens[number].append(line)
    return {n: '\n'.join(rows).rstrip('\n') for n, rows in screens.items()}


def transcript_final(path):
    """The runner's screen when the game ended."""
    with open(path, encoding='utf-8') as f:
        text = f.read()
    rows = text.split('\n=== final ', 1)[1].split('\n', 1)[1].split('\n=== exit')[0]
    return rows.rstrip('\n')


def transcript_cursor(path, number):
    """The cursor's cell (column, row, from 0) on the runner's screen number."""
    with open(path, encoding='utf-8') as f:
        for line in f:
            parts = line.split()
            if parts[:3] == ['===', 'screen', str(number)]:
                return int(parts[6]) - 1, int(parts[4]) - 1
    raise AssertionError(f'no screen {number} in {path}')


def script_lines(path):
    with open(path, encoding='utf-8') as f:
        return f.read().split('\n')


SUSPENDED = "risenContexts.length && risenContexts.every(c => c.state === 'suspended')"
SCREEN = "window.risenScreenText && risenScreenText().replace(/\\n+$/, '')"


# Every buffer the page's audio starts: when, for how long, and the audio clock at the call;
# and every audio context made.
AUDIO_HOOK = """
window.risenSources = [];
window.risenContexts = [];
window.AudioContext = class extends AudioContext {
  constructor(...args) { super(...args); risenContexts.push(this); }
};
const risenStart = AudioBufferSourceNode.prototype.start;
AudioBufferSourceNode.prototype.start = function (when) {
  risenSources.push({when: when || 0, length: this.buffer ? this.buffer.duration : 0,
                     now: this.context.currentTime});
  return risenStart.apply(this, arguments);
};
"""


class PageTest(unittest.TestCase):
    plain = False

    def run_page(self, body, folder=None, before_load=None):
        async def go():
            server, url = page_driver.start_server(folder or PAGE, plain=self.plain)
            self.server = server
            try:
                with page_driver.Browser() as browser:
                    session = await page_driver.Session.open(browser.endpoint, url, AUDIO_HOOK,
                                                             before_load)
                    try:
                        await body(session)
                    finally:
                        await session.close()
            finally:
                page_driver.stop(server)
        asyncio.run(go())

    async def reach_title(self, s):
        await s.wait_for("window.risenScreenText && risenScreenText().includes("
                         "'Press any key when you')", 90, 'the title')

    async def wait_screen(self, s, expected, what):
        try:
            await s.wait_for(f'({SCREEN}) === {expected!r}', 60, what)
        except AssertionError:
            actual = await s.eval(SCREEN)
            self.assertEqual(actual, expected, what)

    async def play_outfit(self, s):
        """Types the golden game's keys up to its first status report, checking each screen."""
        screens = transcript_screens(os.path.join(GOLDEN, SCRIPT + '.expected'))
        lines = script_lines(os.path.join(GOLDEN, SCRIPT + '.script'))
        await self.reach_title(s)
        self.assertEqual(lines[0], '@keys x')
        await self.wait_screen(s, screens[1], 'screen 1 (the title)')
        await s.type_text('x')
        for number in range(2, STATUS_SCREEN + 1):
            await self.wait_screen(s, screens[number], f'screen {number}')
            if number < STATUS_SCREEN:
                await s.type_text(lines[number - 1] + '\n')


def font_glyphs():
    """The screen's 8 x 16 font as {bits of the cell's 128 pixels: character}, printable ASCII
    only (what the runner's screens hold)."""
    path = os.path.join(page_driver.ROOT, 'screen', 'font_8x16.cpp')
    with open(path, encoding='utf-8') as f:
        body = f.read().split('= {', 1)[1]
    bits = [int(b) for b in re.findall(r'\b[01]\b', re.sub(r'//[^\n]*', '', body))]
    assert len(bits) == 256 * 128, len(bits)
    glyphs = {}
    for code in range(126, 31, -1):
        glyphs[int(''.join(map(str, bits[code * 128:(code + 1) * 128])), 2)] = chr(code)
    return glyphs


def canvas_text(width, height, rgba, skip=()):
    """The canvas read back as the text it shows: each 8 x 16 cell of two colours matched
    against the font ('?' where no glyph matches, a space for a cell of one colour); cells in
    skip read as a space."""
    glyphs = font_glyphs()
    rows = []
    for row in range(height // 16):
        line = ''
        for col in range(width // 8):
            pixels = []
            for y in range(row * 16, row * 16 + 16):
                at = (y * width + col * 8) * 4
                pixels += [rgba[at + x * 4:at + x * 4 + 3] for x in range(8)]
            colours = set(pixels)
            if (col, row) in skip or len(colours) == 1:
                line += ' '
                continue
            if len(colours) > 2:
                line += '?'
                continue
            # Either colour may be the glyph's.
            found = '?'
            for ink in colours:
                mask = int(''.join('1' if p == ink else '0' for p in pixels), 2)
                if mask in glyphs:
                    found = glyphs[mask]
                    break
            line += found
        rows.append(line.rstrip())
    return '\n'.join(rows).rstrip('\n')


class IsolatedPage(PageTest):
    def test_a_fresh_load_shows_the_title_before_any_key(self):
        expected = os.path.join(GOLDEN, SCRIPT + '.expected')
        title = transcript_screens(expected)[1]
        cursor = transcript_cursor(expected, 1)

        async def body(s):
            await self.reach_title(s)
            # Nothing pressed: the picture of the title is all the canvas has had.
            deadline = time.monotonic() + 30
            while True:
                w, h, pixels = await s.eval(CANVAS_PIXELS)
                shown = canvas_text(w, h, base64.b64decode(pixels), {cursor})
                if shown == title or time.monotonic() > deadline:
                    break
                await asyncio.sleep(0.5)
            self.assertEqual(shown, title)
        self.run_page(body)

    def test_outfit_reaches_the_status_report_as_in_the_runner(self):
        async def body(s):
            await self.play_outfit(s)
            self.assertTrue(await s.eval('window.crossOriginIsolated'))
            self.assertGreater(await s.eval('window.risenPictures'), 0)
            # The fanfare before the trip (26 ticks, about 1.43 s) went out as buffers, each
            # starting where the one before it ends.
            # It plays on after the report is shown.
            await s.wait_for('risenSources.reduce((t, x) => t + x.length, 0) >= 1.42', 30,
                             'the whole fanfare')
            await asyncio.sleep(0.5)
            sources = await s.eval('risenSources')
            self.assertGreaterEqual(len(sources), 10, sources)
            starts = [x['when'] or x['now'] for x in sources]
            for i in range(1, len(sources)):
                gap = starts[i] - (starts[i - 1] + sources[i - 1]['length'])
                self.assertLess(abs(gap), 0.001, f'buffer {i}: {gap * 1000:.1f} ms apart')
            total = sum(x['length'] for x in sources)
            self.assertTrue(1.42 <= total <= 1.6, f'{total:.3f} s of sound')
            # Played out, the audio stops running until the next tone.
            await s.wait_for(SUSPENDED, 30, 'the audio suspended after the fanfare')
        self.run_page(body)

    def test_keys_the_game_uses_do_not_leave_the_page(self):
        async def body(s):
            await self.reach_title(s)
            await s.type_text('x')
            await s.wait_for("risenScreenText().includes('pay for a team of oxen')", 60)
            # The first key let the page's audio start, but with no tone yet it does not run.
            self.assertEqual(await s.eval('risenContexts.length'), 1)
            await s.wait_for(SUSPENDED, 30, 'the audio suspended before any tone')
            await s.eval('window.risenMark = 1')
            # Heard after the page's own listener: a key whose default action is still due.
            await s.eval("window.risenNotKept = []; addEventListener('keydown', function (e) {"
                         " if (!e.defaultPrevented) risenNotKept.push(e.code); })")
            href = await s.eval('location.href')
            history = await s.eval('history.length')
            keys = [('Backspace', 'Backspace', 8), ('Tab', 'Tab', 9), ('F1', 'F1', 112),
                    ('F5', 'F5', 116), ('F12', 'F12', 123), ('ArrowDown', 'ArrowDown', 40),
                    ('PageDown', 'PageDown', 34), (' ', 'Space', 32)]
            for key, code, vk in keys:
                await s.key(key, code, None, vk)
            # Still this page, this document, and the game still takes keys.
            await s.type_text('7')
            await s.wait_for("risenScreenText().includes('oxen? 7')", 60, 'the 7 typed')
            self.assertEqual(await s.eval('location.href'), href)
            self.assertEqual(await s.eval('history.length'), history)
            self.assertEqual(await s.eval('window.risenMark'), 1)
            self.assertEqual(await s.eval('window.scrollY'), 0)
            self.assertEqual(await s.eval('risenNotKept'), ['Digit7'])
            # The focus stays on the text field that takes the keys.
            self.assertEqual(await s.eval('document.activeElement.id'), 'keys')
        self.run_page(body)

    def test_leaving_the_page_ends_the_program_with_exit_code_0(self):
        async def body(s):
            await self.reach_title(s)
            await s.send('Page.navigate', {'url': 'about:blank'})
            # The page is gone: it told its server how the game ended on its way out.
            said = page_driver.read_line(self.server, 30)
            self.assertEqual(said, 'The game in the page has ended (exit code 0).\n')
            self.assertEqual(await s.eval('location.href'), 'about:blank')
        self.run_page(body)


class WholeGame(PageTest):
    """A golden game from its first key to its end, with sound. Its first key is typed while
    the page loads, before the game has read the key queue: the game then draws the same
    random numbers as the runner's with no empty reads at the title."""

    script = 'starvation'

    def test_a_golden_game_plays_to_its_end_with_sound(self):
        screens = transcript_screens(os.path.join(GOLDEN, self.script + '.expected'))
        lines = script_lines(os.path.join(GOLDEN, self.script + '.script'))
        with open(os.path.join(GOLDEN, self.script + '.args')) as f:
            self.assertEqual(f.read().split(), ['--title-polls', '0'])
        self.assertEqual((lines[0], lines[-2]), ('@keys x', '@keys x'))
        last = len(lines) - 1

        async def hold_the_program(s):
            await s.send('Fetch.enable', {'patterns': [{'urlPattern': '*.wasm'}]})

        async def body(s):
            paused = await s.wait_event('Fetch.requestPaused', seconds=60)
            # The page's own script listens for keys by now (the .wasm may be asked for first).
            await s.wait_for("typeof window.risenScreenText === 'function'", 60, 'the page script')
            await s.type_text('x')
            await s.send('Fetch.continueRequest', {'requestId': paused['requestId']})
            await s.send('Fetch.disable')
            for number in range(2, last):
                await self.wait_screen(s, screens[number], f'screen {number}')
                await s.type_text(lines[number - 1] + '\n')
            await self.wait_screen(s, screens[last], f'screen {last} (the end)')
            self.assertEqual(screens[last], transcript_final(
                os.path.join(GOLDEN, self.script + '.expected')))
            # The fanfare before the trip went out as scheduled buffers.
            await s.wait_for('risenSources.reduce((t, x) => t + x.length, 0) >= 1.42', 30,
                             'the whole fanfare')
            await s.type_text('x')
            await s.wait_for('window.risenExitCode !== undefined', 60, 'the end of the program')
            self.assertEqual(await s.eval('window.risenExitCode'), 0)
        self.run_page(body, before_load=hold_the_program)


class ErrorBox(PageTest):
    """The stand-in program raises an ordinary error: the box on the canvas is answered from
    the keyboard."""

    BOX = 'Unhandled Error #5\nLine:60\nIllegal function call\nContinue?'
    # The box's title bar is the only blue on the stand-in's grey-on-black screen.
    BLUE_PIXELS = """(function () {
      const c = document.getElementById('screen');
      const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
      let n = 0;
      for (let i = 0; i < d.length; i += 4)
        if (d[i] === 0 && d[i + 1] === 0 && d[i + 2] === 0xAA) ++n;
      return n;
    })()"""

    async def raise_error(self, s):
        await s.wait_for("window.risenScreenText && risenScreenText().includes('STAND-IN')", 90,
                         'the stand-in')
        await s.type_text('k')
        await s.wait_for(f"({SCREEN}).endsWith('Command?')", 60, 'the command question')
        await s.type_text('error\n')
        self.assertEqual(await s.wait_for('risenBoxText()', 60, 'the box'), self.BOX)
        await s.wait_for(f'{self.BLUE_PIXELS} >= 16 * 8 * 20', 30, 'the box on the canvas')
        # Keys that answer nothing leave it open, and do not reach the program either.
        await s.type_text('x')
        await s.key('Escape', 'Escape', None, 27)
        self.assertEqual(await s.eval('risenBoxText()'), self.BOX)

    def test_no_ends_the_program_with_exit_code_0(self):
        async def body(s):
            await self.raise_error(s)
            await s.type_text('n')
            await s.wait_for('window.risenExitCode !== undefined', 60, 'the end of the program')
            self.assertEqual(await s.eval('window.risenExitCode'), 0)
            self.assertIn('Play again', await s.eval("document.getElementById('note').innerText"))
        self.run_page(body, STANDIN)

    def test_leaving_the_page_with_the_box_open_ends_the_program(self):
        async def body(s):
            await self.raise_error(s)
            await s.send('Page.navigate', {'url': 'about:blank'})
            said = page_driver.read_line(self.server, 30)
            self.assertEqual(said, 'The game in the page has ended (exit code 0).\n')
        self.run_page(body, STANDIN)

    def test_yes_goes_on_after_the_failed_statement(self):
        async def body(s):
            await self.raise_error(s)
            await s.type_text('y')
            await s.wait_for("risenScreenText().includes('after the error')", 60, 'the next line')
            self.assertEqual(await s.eval('risenBoxText()'), '')
            await s.type_text('ping\n')
            text = await s.wait_for("risenScreenText().includes('echo ') && risenScreenText()",
                                    60, 'the echo')
            self.assertIn('Command? ping\necho ping', text)
            await s.wait_for(f'{self.BLUE_PIXELS} === 0', 30, 'the canvas without the box')
            self.assertIsNone(await s.eval('window.risenExitCode'))
        self.run_page(body, STANDIN)


def read_ppm(path):
    """A binary PPM as (width, height, RGB bytes)."""
    with open(path, 'rb') as f:
        data = f.read()
    fields = data.split(maxsplit=4)
    assert fields[0] == b'P6' and fields[3] == b'255', path
    return int(fields[1]), int(fields[2]), fields[4]


CANVAS_PIXELS = """(function () {
  const c = document.getElementById('screen');
  const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
  let s = '';
  for (let i = 0; i < d.length; i += 0x8000)
    s += String.fromCharCode.apply(null, d.subarray(i, i + 0x8000));
  return [c.width, c.height, btoa(s)];
})()"""


class WindowPicture(PageTest):
    """The canvas against the window's own picture of the same game (probe-screenshot's: the
    title left with Space, an outfit, the shooting rank, the first status report's question)."""

    def test_canvas_shows_the_windows_picture(self):
        path = os.environ.get('RISEN_WINDOW_PICTURE')
        if not path:
            self.skipTest('RISEN_WINDOW_PICTURE names no picture of the window (./test makes one)')
        width, height, window = read_ppm(path)
        question = 'Would you like to (1) hunt or (2) continue on? '

        async def body(s):
            await self.reach_title(s)
            await s.type_text(' ')
            await s.wait_for("risenScreenText().includes('pay for a team of oxen')", 60)
            await s.type_text('120\n80\n30\n50\n40\n2\n')
            text = await s.wait_for(f"risenScreenText().includes({question.strip()!r}) && "
                                    "risenScreenText()", 60, 'the status report')
            # The last picture drawn is the newest one composed.
            await asyncio.sleep(1)
            w, h, pixels = await s.eval(CANVAS_PIXELS)
            self.assertEqual((w, h), (width, height))
            canvas = base64.b64decode(pixels)
            row = next(i for i, line in enumerate(text.split('\n'))
                       if line.startswith(question.strip()))
            cursor = (len(question), row)
            differing = set()
            for i in range(w * h):
                if canvas[i * 4:i * 4 + 3] != window[i * 3:i * 3 + 3]:
                    differing.add(((i % w) // 8, (i // w) // 16))
            # Only the blinking cursor's cell may differ.
            self.assertLessEqual(differing, {cursor})
        self.run_page(body)


class PlainHost(PageTest):
    plain = True

    def test_served_without_the_headers_it_runs_through_the_service_worker(self):
        async def body(s):
            await self.reach_title(s)
            self.assertTrue(await s.eval('window.crossOriginIsolated'))
            self.assertTrue(await s.eval('!!navigator.serviceWorker.controller'))
        self.run_page(body)


class PlayBrowser(unittest.TestCase):
    def play_browser(self, command, check):
        """Starts ./play --browser by command, hands the process to check, then stops it with
        SIGTERM: it must end with 0."""
        env = {k: v for k, v in os.environ.items() if k not in ('DISPLAY', 'WAYLAND_DISPLAY')}
        play = subprocess.Popen(command, cwd=page_driver.ROOT, env=env, stdin=subprocess.DEVNULL,
                                stdout=subprocess.PIPE, text=True, start_new_session=True,
                                preexec_fn=page_driver.dies_with_this_process())
        try:
            check(play)
            play.send_signal(signal.SIGTERM)
            self.assertEqual(play.wait(timeout=30), 0)
        finally:
            if play.poll() is None:
                os.killpg(play.pid, signal.SIGKILL)
                play.wait()
            play.stdout.close()

    def test_play_browser_builds_serves_and_stops_on_sigterm(self):
        def check(play):
            line = play.stdout.readline()
            m = re.search(r'(http://127\.0\.0\.1:\d+/)', line)
            self.assertTrue(m, 'no URL in: ' + line)

            async def go():
                with page_driver.Browser() as browser:
                    s = await page_driver.Session.open(browser.endpoint, m.group(1))
                    try:
                        await s.wait_for("window.risenScreenText && risenScreenText().includes("
                                         "'Press any key when you')", 90, 'the title')
                    finally:
                        await s.close()
            asyncio.run(go())
        self.play_browser(['bash', '-c', 'exec ./play --browser'], check)

    def test_play_browser_serves_on_the_port_asked_for(self):
        with socket.socket() as probe:
            probe.bind(('127.0.0.1', 0))
            port = probe.getsockname()[1]

        def check(play):
            line = page_driver.read_line(play, 600)
            self.assertIn('http://127.0.0.1:%d/' % port, line)
            with urllib.request.urlopen('http://127.0.0.1:%d/' % port, timeout=30) as page:
                self.assertEqual(page.status, 200)
        self.play_browser(['./play', '--browser', '--port', str(port)], check)


if __name__ == '__main__':
    PAGE, STANDIN, GOLDEN = sys.argv[1], sys.argv[2], sys.argv[3]
    unittest.main(argv=sys.argv[:1] + sys.argv[4:], verbosity=2)

#!/usr/bin/env python3
"""The game's page in headless chromium: the title, an outfit typed as keys up to the first
status report (every screen on the way equal to the headless runner's transcript), keys that
must not leave the page, leaving the page, and a plain static host.

Usage: page_tests.py PAGE_FOLDER GOLDEN_DIR
"""
import asyncio
import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import page_driver  # noqa: E402

PAGE = GOLDEN = None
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


def script_lines(path):
    with open(path, encoding='utf-8') as f:
        return f.read().split('\n')


SCREEN = "window.risenScreenText && risenScreenText().replace(/\\n+$/, '')"


class PageTest(unittest.TestCase):
    plain = False

    def run_page(self, body):
        async def go():
            server, url = page_driver.start_server(PAGE, plain=self.plain)
            try:
                with page_driver.Browser() as browser:
                    session = await page_driver.Session.open(browser.endpoint, url)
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


class IsolatedPage(PageTest):
    def test_outfit_reaches_the_status_report_as_in_the_runner(self):
        async def body(s):
            await self.play_outfit(s)
            self.assertTrue(await s.eval('window.crossOriginIsolated'))
            self.assertGreater(await s.eval('window.risenPictures'), 0)
        self.run_page(body)

    def test_keys_the_game_uses_do_not_leave_the_page(self):
        async def body(s):
            await self.reach_title(s)
            await s.type_text('x')
            await s.wait_for("risenScreenText().includes('pay for a team of oxen')", 60)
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
            self.assertEqual(await s.eval('document.activeElement.id'), 'screen')
        self.run_page(body)

    def test_leaving_the_page_ends_the_program_with_exit_code_0(self):
        async def body(s):
            await self.reach_title(s)
            await s.eval("dispatchEvent(new PageTransitionEvent('pagehide'))")
            await s.wait_for('window.risenExitCode !== undefined', 60, 'the end of the program')
            self.assertEqual(await s.eval('window.risenExitCode'), 0)
            self.assertIn('Play again', await s.eval("document.getElementById('note').innerText"))
        self.run_page(body)


class PlainHost(PageTest):
    plain = True

    def test_served_without_the_headers_it_runs_through_the_service_worker(self):
        async def body(s):
            await self.reach_title(s)
            self.assertTrue(await s.eval('window.crossOriginIsolated'))
            self.assertTrue(await s.eval('!!navigator.serviceWorker.controller'))
        self.run_page(body)


if __name__ == '__main__':
    PAGE, GOLDEN = sys.argv[1], sys.argv[2]
    unittest.main(argv=sys.argv[:1] + sys.argv[3:], verbosity=2)

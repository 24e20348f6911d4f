#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""The page's keys in headless chromium: Break in every form a browser sends it (Ctrl+Pause
named Pause or Cancel, Ctrl+Scroll Lock) and the page's own End game button, by mouse and by
keyboard; Ctrl+Break in an error box; no key held after a box; keys typed faster than the game
reads them all kept, in order; the browser's own keys (F11, zoom) left to it and its full screen
offered by a button.

Usage: page_keys_tests.py PAGE_FOLDER STANDIN_PAGE_FOLDER GOLDEN_DIR
"""
import asyncio
import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import page_driver  # noqa: E402
import page_tests  # noqa: E402

CTRL = 2
ENDED = 'window.risenExitCode !== undefined'
COMMAND = "risenScreenText().replace(/\\n+$/, '').endsWith('Command?')"
CENTRE = """(function (id) {
  const r = document.getElementById(id).getBoundingClientRect();
  return [r.left + r.width / 2, r.top + r.height / 2];
})"""


async def click(s, element):
    x, y = await s.eval(f'{CENTRE}({element!r})')
    for kind in ('mousePressed', 'mouseReleased'):
        await s.send('Input.dispatchMouseEvent', {'type': kind, 'x': x, 'y': y,
                                                  'button': 'left', 'clickCount': 1})


async def ctrl_down(s):
    await s.key('Control', 'ControlLeft', None, 17, CTRL, up=False)


async def ctrl_up(s):
    await s.key('Control', 'ControlLeft', None, 17, 0, down=False)


class Break(page_tests.PageTest):
    """Each way to break ends the game at the title, with exit code 0, as Ctrl+Break does."""

    async def pause_named_pause(self, s):
        await ctrl_down(s)
        await s.key('Pause', 'Pause', None, 19, CTRL)

    async def pause_named_cancel(self, s):
        await ctrl_down(s)
        await s.key('Cancel', 'Pause', None, 3, CTRL)

    async def scroll_lock(self, s):
        await ctrl_down(s)
        await s.key('ScrollLock', 'ScrollLock', None, 145, CTRL)

    async def end_game_clicked(self, s):
        await click(s, 'end-game')

    async def end_game_by_keyboard(self, s):
        await s.eval("document.getElementById('end-game').focus()")
        await s.key('Enter', 'Enter', '\r', 13)

    def test_every_form_of_break_ends_the_game(self):
        for way in (self.pause_named_pause, self.pause_named_cancel, self.scroll_lock,
                    self.end_game_clicked, self.end_game_by_keyboard):
            with self.subTest(way.__name__):
                async def body(s):
                    await self.reach_title(s)
                    await way(s)
                    await s.wait_for(ENDED, 60, 'the end of the game')
                    self.assertEqual(await s.eval('window.risenExitCode'), 0)
                self.run_page(body)

    def test_ctrl_pause_in_an_error_box_ends_the_game(self):
        async def body(s):
            await page_tests.ErrorBox.raise_error(page_tests.ErrorBox(), s)
            await ctrl_down(s)
            await s.key('Pause', 'Pause', None, 19, CTRL)
            await s.wait_for(ENDED, 60, 'the end of the game from the box')
            self.assertEqual(await s.eval('window.risenExitCode'), 0)
        self.run_page(body, page_tests.STANDIN)


class HeldKeys(page_tests.PageTest):
    def test_no_key_stays_held_after_a_box(self):
        """Ctrl goes down before the box opens and up while it is open: after the box, letters
        are letters (held, Ctrl would make 'ping' control characters)."""
        async def body(s):
            await s.wait_for("window.risenScreenText && risenScreenText().includes('STAND-IN')",
                             90, 'the stand-in')
            await s.type_text('k')
            await s.wait_for(COMMAND, 60, 'the command question')
            # The program waits twice 1.6 s; the error's line waits typed ahead meanwhile, and
            # Ctrl goes down before the program reads it.
            await s.type_text('wait\nwait\nerror\n')
            await ctrl_down(s)
            self.assertEqual(await s.eval('risenBoxText()'), '', 'the box came before Ctrl')
            await s.wait_for('risenBoxText()', 60, 'the box')
            await ctrl_up(s)
            await s.type_text('y')
            await s.wait_for("risenScreenText().includes('after the error')", 60, 'the next line')
            await s.wait_for(COMMAND, 60, 'the command question after the box')
            await s.type_text('ping\n')
            await s.wait_for("risenScreenText().includes('echo ')", 60, 'the echo')
            self.assertIn('Command? ping\necho ping', await s.eval('risenScreenText()'))
        self.run_page(body, page_tests.STANDIN)


class TypeAhead(page_tests.PageTest):
    def test_an_outfit_typed_in_one_burst_keeps_every_key(self):
        """The golden outfit, every key typed at the title before the game reads the first,
        with 30 Backspaces at the oxen question first: the screens end as the runner's."""
        golden = os.path.join(page_tests.GOLDEN, page_tests.SCRIPT)
        screens = page_tests.transcript_screens(golden + '.expected')
        lines = page_tests.script_lines(golden + '.script')
        last = page_tests.STATUS_SCREEN

        async def body(s):
            await self.reach_title(s)
            keys = [('x', 'KeyX', 'x', 88)] + [('Backspace', 'Backspace', None, 8)] * 30
            for line in lines[1:last - 1]:
                for ch in line:
                    keys.append((ch, 'Digit' + ch if ch.isdigit() else 'Key' + ch.upper(), ch,
                                 ord(ch.upper())))
                keys.append(('Enter', 'Enter', '\r', 13))
            events = []
            for key, code, text, vk in keys:
                base = {'key': key, 'code': code, 'windowsVirtualKeyCode': vk}
                events.append(dict(base, type='keyDown', **({'text': text} if text else {})))
                events.append(dict(base, type='keyUp'))
            # Sent in order without waiting for each answer: far faster than the game reads.
            await asyncio.gather(*(s.send('Input.dispatchKeyEvent', e) for e in events))
            await self.wait_screen(s, screens[last], f'screen {last} (the status report)')
        self.run_page(body)


class BrowsersOwnKeys(page_tests.PageTest):
    def test_full_screen_and_zoom_keys_are_the_browsers(self):
        async def body(s):
            await self.reach_title(s)
            await s.type_text('x')
            await s.wait_for("risenScreenText().includes('pay for a team of oxen')", 60)
            await s.eval("window.risenLeft = []; addEventListener('keydown', function (e) {"
                         " if (!e.defaultPrevented) risenLeft.push(e.key); })")
            for key, code, vk, modifiers in (('F11', 'F11', 122, 0), ('=', 'Equal', 187, CTRL),
                                             ('-', 'Minus', 189, CTRL), ('0', 'Digit0', 48, CTRL),
                                             ('+', 'NumpadAdd', 107, CTRL)):
                await s.key(key, code, None, vk, modifiers)
            await s.type_text('7')
            await s.wait_for("risenScreenText().includes('oxen? 7')", 60, 'the 7 typed')
            self.assertEqual(await s.eval('risenLeft'), ['F11', '=', '-', '0', '+', '7'])
            # None of them reached the game.
            self.assertIn('oxen? 7\n', await s.eval('risenScreenText()') + '\n')

            # The page's own full screen keeps the picture's whole scale.
            await click(s, 'full-screen')
            await s.wait_for('!!document.fullscreenElement', 30, 'full screen')
            await s.wait_for("document.getElementById('full-screen').textContent"
                             " === 'Leave full screen'", 30, 'the button saying so')
            width = await s.eval("parseFloat(document.getElementById('screen').style.width)")
            ratio = await s.eval('devicePixelRatio')
            self.assertAlmostEqual(width * ratio / 640 % 1, 0, 6, width)
            await click(s, 'full-screen')
            await s.wait_for('!document.fullscreenElement', 30, 'the window again')
        self.run_page(body)


if __name__ == '__main__':
    page_tests.PAGE, page_tests.STANDIN, page_tests.GOLDEN = sys.argv[1], sys.argv[2], sys.argv[3]
    unittest.main(argv=sys.argv[:1] + sys.argv[4:], verbosity=2)

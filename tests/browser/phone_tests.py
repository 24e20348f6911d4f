#!/usr/bin/env python3
"""The page on an emulated phone (390 x 844 at ratio 3, touch, a phone's user agent) and to a
screen reader: the picture fits upright and sideways, a tap focuses the text field, text typed
as a soft keyboard types it (input events, key 229) plays the outfit and a whole game, the
number pad is asked for at a number question, the accessibility tree reads the title, the
questions and an error box, and the live region says over a whole game exactly what the
plain-text stream writes for it.

Usage: phone_tests.py PAGE_FOLDER STANDIN_PAGE_FOLDER GOLDEN_DIR
"""
import asyncio
import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import page_driver  # noqa: E402
import page_tests  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
PHONE_AGENT = ('Mozilla/5.0 (Linux; Android 14; Pixel 8) AppleWebKit/537.36 (KHTML, like Gecko) '
               'Chrome/120.0.0.0 Mobile Safari/537.36')
UPRIGHT, SIDEWAYS = (390, 844), (844, 390)
OXEN = 'How much do you want to pay for a team of oxen?'


async def as_phone(s, size=UPRIGHT):
    await s.send('Emulation.setDeviceMetricsOverride',
                 {'width': size[0], 'height': size[1], 'deviceScaleFactor': 3, 'mobile': True})
    await s.send('Emulation.setTouchEmulationEnabled', {'enabled': True, 'maxTouchPoints': 5})
    await s.send('Emulation.setUserAgentOverride', {'userAgent': PHONE_AGENT})


async def soft_line(s, line):
    if line:
        await s.send('Input.insertText', {'text': line})
    await s.key('Enter', '', '\r', 13)


async def tap(s, x, y):
    point = [{'x': x, 'y': y}]
    await s.send('Input.dispatchTouchEvent', {'type': 'touchStart', 'touchPoints': point})
    await s.send('Input.dispatchTouchEvent', {'type': 'touchEnd', 'touchPoints': []})


RECT = """(function (id) {
  const r = document.getElementById(id).getBoundingClientRect();
  return [r.left, r.top, r.right, r.bottom];
})"""


def ax_texts(tree):
    """The tree's names and texts in document order (nodes the tree ignores left out)."""
    out = []
    for node in tree['nodes']:
        # The page's own text, leaving out its title and the words of each text run.
        if node.get('ignored') or node.get('role', {}).get('value') in ('RootWebArea',
                                                                       'InlineTextBox'):
            continue
        for key in ('name', 'description', 'value'):
            value = node.get(key, {}).get('value')
            if isinstance(value, str) and value.strip():
                out.append((node.get('role', {}).get('value'), key, value))
    return out


def ax_index(texts, wanted, start=0):
    """The first entry from start whose text holds wanted; -1 when none does."""
    for i in range(start, len(texts)):
        if wanted in texts[i][2]:
            return i
    return -1


class Phone(page_tests.PageTest):
    def run_phone(self, body, folder=None, size=UPRIGHT, before=None):
        async def before_load(s):
            await as_phone(s, size)
            if before:
                await before(s)
        self.run_page(body, folder, before_load)

    def test_the_picture_fits_a_phone_held_upright_and_sideways(self):
        for size in (UPRIGHT, SIDEWAYS):
            async def body(s, size=size):
                await self.reach_title(s)
                canvas = await s.eval(RECT + "('screen')")
                left, top, right, bottom = canvas
                self.assertGreaterEqual(left, 0, size)
                self.assertGreaterEqual(top, 0, size)
                self.assertLessEqual(right, size[0] + 0.5, size)
                self.assertLessEqual(bottom, size[1] + 0.5, size)
                # The whole width or height is used, and the picture keeps its shape.
                width, height = right - left, bottom - top
                self.assertAlmostEqual(width / height, 640 / 400, delta=0.01)
                self.assertTrue(width >= size[0] - 100 or height >= size[1] - 150,
                                f'{size}: {canvas}')
                # Neither the touch keys nor the note lie over it.
                for other in ('touch-keys', 'note'):
                    o = await s.eval(RECT + f"('{other}')")
                    overlap = min(right, o[2]) > max(left, o[0]) and \
                        min(bottom, o[3]) > max(top, o[1])
                    self.assertFalse(overlap, f'{size}: {other} {o} over the picture {canvas}')
                self.assertTrue(await s.eval("!document.getElementById('touch-keys').hidden"))
            self.run_phone(body, size=size)

    def test_a_tap_on_the_picture_focuses_a_text_field(self):
        async def body(s):
            await self.reach_title(s)
            await s.eval('document.activeElement.blur()')
            self.assertEqual(await s.eval('document.activeElement.tagName'), 'BODY')
            left, top, right, bottom = await s.eval(RECT + "('screen')")
            await tap(s, (left + right) / 2, (top + bottom) / 2)
            await s.wait_for("document.activeElement.tagName === 'TEXTAREA'", 10, 'the focus')
            self.assertEqual(await s.eval('document.activeElement.id'), 'keys')
        self.run_phone(body)

    def test_an_outfit_typed_with_a_soft_keyboard_reaches_the_status_report(self):
        screens = page_tests.transcript_screens(
            os.path.join(page_tests.GOLDEN, page_tests.SCRIPT + '.expected'))
        lines = page_tests.script_lines(
            os.path.join(page_tests.GOLDEN, page_tests.SCRIPT + '.script'))

        async def body(s):
            await self.reach_title(s)
            await self.wait_screen(s, screens[1], 'screen 1 (the title)')
            await s.send('Input.insertText', {'text': 'x'})
            for number in range(2, page_tests.STATUS_SCREEN + 1):
                await self.wait_screen(s, screens[number], f'screen {number}')
                if number < page_tests.STATUS_SCREEN:
                    await soft_line(s, lines[number - 1])
            # The field kept nothing of what went through it.
            self.assertEqual(await s.eval("document.getElementById('keys').value"), '')
        self.run_phone(body)

    def test_key_229_then_input_events_type_as_an_android_keyboard_does(self):
        async def body(s):
            await self.reach_title(s)
            await s.send('Input.insertText', {'text': 'x'})
            await s.wait_for(f"risenScreenText().includes({OXEN!r})", 60, 'the oxen question')
            for text in ('1', '2', '0'):
                await s.key('Unidentified', '', None, 229, up=False)
                await s.send('Input.insertText', {'text': text})
                await s.key('Unidentified', '', None, 229, down=False)
            # A correction: the soft keyboard deletes backwards, then types again.
            await s.key('Unidentified', '', None, 229, up=False)
            await s.eval("document.getElementById('keys').dispatchEvent(new InputEvent("
                         "'beforeinput', {inputType: 'deleteContentBackward', cancelable: true}))")
            await s.key('Unidentified', '', None, 229, down=False)
            await s.send('Input.insertText', {'text': '5'})
            await s.wait_for(f"risenScreenText().includes({OXEN + ' 125'!r})", 60, 'oxen? 125')
            await s.eval("document.getElementById('keys').dispatchEvent(new InputEvent("
                         "'beforeinput', {inputType: 'insertLineBreak', cancelable: true}))")
            await s.wait_for("risenScreenText().includes('spend on food')", 60, 'the next question')
            self.assertIn(OXEN + ' 125', await s.eval('risenScreenText()'))
        self.run_phone(body)

    def test_the_number_pad_is_asked_for_at_a_number_question(self):
        async def body(s):
            await self.reach_title(s)
            keys = "document.getElementById('keys')"
            self.assertEqual(await s.eval(keys + '.inputMode'), 'text')
            await s.send('Input.insertText', {'text': 'x'})
            await s.wait_for(keys + ".inputMode === 'decimal'", 60, 'the number pad')
            self.assertEqual(await s.eval(keys + '.enterKeyHint'), 'done')
            self.assertIn(OXEN, await s.eval(keys + ".getAttribute('aria-label')"))
        self.run_phone(body)

    def test_the_accessibility_tree_reads_the_title_the_question_and_a_box(self):
        async def tree_texts(s):
            await s.send('Accessibility.enable')
            return ax_texts(await s.send('Accessibility.getFullAXTree'))

        async def game(s):
            await self.reach_title(s)
            await s.wait_for("window.risenFeedText.includes('Press any key')", 30, 'the feed')
            texts = await tree_texts(s)
            title = ax_index(texts, 'Road of the Risen 1837')
            ready = ax_index(texts, "Press any key when you're ready to go", title + 1)
            self.assertGreaterEqual(title, 0, texts)
            self.assertGreater(ready, title, texts)
            await s.send('Input.insertText', {'text': 'x'})
            await s.wait_for(f"window.risenFeedText.includes({OXEN!r})", 60, 'the question')
            texts = await tree_texts(s)
            oxen = ax_index(texts, OXEN, ready)
            self.assertGreater(oxen, ready, texts)
            # The text field is named by the question it answers.
            self.assertIn(('textbox', 'name', OXEN), texts)
        self.run_phone(game)

        async def box(s):
            await s.wait_for("window.risenScreenText && risenScreenText().includes('STAND-IN')",
                             90, 'the stand-in')
            await s.send('Input.insertText', {'text': 'k'})
            await s.wait_for(f"({page_tests.SCREEN}).endsWith('Command?')", 60, 'the command')
            await soft_line(s, 'error')
            await s.wait_for("!document.getElementById('box').hidden", 60, 'the dialog')
            tree = await s.send('Accessibility.getFullAXTree')
            dialogs = [n for n in tree['nodes']
                       if n.get('role', {}).get('value') == 'alertdialog' and not n.get('ignored')]
            self.assertEqual(len(dialogs), 1)
            self.assertEqual(dialogs[0]['name']['value'], 'Unhandled Error #5')
            # (Its line breaks read as spaces.)
            self.assertEqual(dialogs[0]['description']['value'],
                             'Line:60 Illegal function call Continue?')
            texts = ax_texts(tree)
            self.assertGreaterEqual(ax_index(texts, 'Illegal function call'), 0, texts)
            # Its buttons answer a tap: No ends the program, the end is said and focused.
            self.assertEqual(await s.eval('document.activeElement.textContent'), 'Yes')
            no = await s.eval("""(function () {
              const b = [...document.querySelectorAll('#box-buttons button')]
                  .find(b => b.textContent === 'No').getBoundingClientRect();
              return [(b.left + b.right) / 2, (b.top + b.bottom) / 2];
            })()""")
            await tap(s, no[0], no[1])
            await s.wait_for('window.risenExitCode !== undefined', 60, 'the end')
            self.assertEqual(await s.eval('document.activeElement.textContent'), 'Play again')
            self.assertEqual(await s.eval("document.getElementById('note').getAttribute('role')"),
                             'status')
        self.run_phone(box, page_tests.STANDIN)


class PhoneWholeGame(page_tests.PageTest):
    """A golden game from its first key to its end on a phone, typed as a soft keyboard types:
    the live region says exactly what --plain writes for the same game (kept beside this file;
    the plain front end's own test checks that stream against the program)."""

    script = 'starvation'

    def test_a_whole_game_by_soft_keyboard_says_what_the_plain_stream_writes(self):
        golden = page_tests.GOLDEN
        screens = page_tests.transcript_screens(os.path.join(golden, self.script + '.expected'))
        lines = page_tests.script_lines(os.path.join(golden, self.script + '.script'))
        last = len(lines) - 1
        with open(os.path.join(HERE, self.script + '.plain'), encoding='utf-8') as f:
            plain = f.read()

        async def hold_the_program(s):
            await as_phone(s)
            await s.send('Fetch.enable', {'patterns': [{'urlPattern': '*.wasm'}]})

        async def body(s):
            paused = await s.wait_event('Fetch.requestPaused', seconds=60)
            await s.wait_for("document.activeElement.id === 'keys'", 60, 'the page script')
            # The title's key typed ahead, before the game reads the queue, as --plain has it.
            await s.send('Input.insertText', {'text': 'x'})
            await s.send('Fetch.continueRequest', {'requestId': paused['requestId']})
            await s.send('Fetch.disable')
            for number in range(2, last):
                await self.wait_screen(s, screens[number], f'screen {number}')
                await soft_line(s, lines[number - 1])
            await self.wait_screen(s, screens[last], f'screen {last} (the end)')
            await s.send('Input.insertText', {'text': 'x'})
            await s.wait_for('window.risenExitCode !== undefined', 60, 'the end of the program')
            self.assertEqual(await s.eval('window.risenExitCode'), 0)
            said = await s.wait_for(f'window.risenFeedText.length >= {len(plain)} && '
                                    'window.risenFeedText', 10, 'the last words')
            self.assertEqual(said, plain)
            self.assertEqual(await s.eval('document.activeElement.textContent'), 'Play again')
        self.run_page(body, before_load=hold_the_program)


if __name__ == '__main__':
    page_tests.PAGE, page_tests.STANDIN, page_tests.GOLDEN = sys.argv[1], sys.argv[2], sys.argv[3]
    unittest.main(argv=sys.argv[:1] + sys.argv[4:], verbosity=2)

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


RECT = """(function (selector) {
  const r = document.querySelector(selector).getBoundingClientRect();
  return [r.left, r.top, r.right, r.bottom];
})"""


async def rect(s, selector):
    """The element's box in the viewport: [left, top, right, bottom]."""
    return await s.eval(RECT + f'({selector!r})')


async def tap_on(s, selector):
    left, top, right, bottom = await rect(s, selector)
    await tap(s, (left + right) / 2, (top + bottom) / 2)


def overlap(a, b):
    return min(a[2], b[2]) > max(a[0], b[0]) and min(a[3], b[3]) > max(a[1], b[1])


def inside(box, size):
    """Whether the box lies within a viewport of that size."""
    return box[0] >= 0 and box[1] >= 0 and box[2] <= size[0] + 0.5 and box[3] <= size[1] + 0.5


def ax_texts(tree, within=None):
    """The tree's names and texts in reading order (nodes the tree ignores left out); with
    within, only those inside the node of that role."""
    nodes = {n['nodeId']: n for n in tree['nodes']}
    out = []

    def visit(node, inside):
        role = node.get('role', {}).get('value')
        inside = inside or role == within
        # The page's own text, leaving out its title and the words of each text run.
        if not node.get('ignored') and role not in ('RootWebArea', 'InlineTextBox') and \
                (within is None or inside):
            for key in ('name', 'description', 'value'):
                value = node.get(key, {}).get('value')
                if isinstance(value, str) and value.strip():
                    out.append((role, key, value))
        for child in node.get('childIds', []):
            if child in nodes:
                visit(nodes[child], inside)
    visit(tree['nodes'][0], within is None)
    return out


async def ax_until(s, check, what, seconds=30):
    """The tree's texts (ax_texts) once check accepts them, read again until it does."""
    await s.send('Accessibility.enable')
    deadline = asyncio.get_running_loop().time() + seconds
    while True:
        tree = await s.send('Accessibility.getFullAXTree')
        texts = ax_texts(tree)
        if check(texts, tree):
            return texts, tree
        if asyncio.get_running_loop().time() > deadline:
            raise AssertionError(f'the accessibility tree never held {what}: {texts}')
        await asyncio.sleep(0.1)


def asks(tree, question):
    """The tree's text field is named by the question, which is the game's text last."""
    said = ax_texts(tree, 'log')
    return ('textbox', 'name', question) in ax_texts(tree) and \
        bool(said) and said[-1][2].strip() == question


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
                canvas = await rect(s, '#screen')
                left, top, right, bottom = canvas
                self.assertTrue(inside(canvas, size), f'{size}: {canvas}')
                # The whole width or height is used, and the picture keeps its shape.
                width, height = right - left, bottom - top
                self.assertAlmostEqual(width / height, 640 / 400, delta=0.01)
                self.assertTrue(width >= size[0] - 100 or height >= size[1] - 150,
                                f'{size}: {canvas}')
                if size == SIDEWAYS:
                    # Legible: each of the 25 rows of text at least 12 px high.
                    self.assertGreaterEqual(height / 25, 12, canvas)
                # Neither the touch keys nor the bar under them lie over it.
                for other in ('#touch-keys', '#bar'):
                    o = await rect(s, other)
                    self.assertFalse(overlap(canvas, o), f'{size}: {other} {o} over {canvas}')
                self.assertTrue(await s.eval("!document.getElementById('touch-keys').hidden"))
            self.run_phone(body, size=size)

    def test_end_game_answers_a_tap_and_the_end_note_fits_beside_the_picture(self):
        for size in (UPRIGHT, SIDEWAYS):
            async def body(s, size=size):
                await self.reach_title(s)
                await tap_on(s, '#end-game')
                await s.wait_for('window.risenExitCode !== undefined', 60, 'the end')
                self.assertEqual(await s.eval('window.risenExitCode'), 0)
                self.assertEqual(await s.eval('document.activeElement.textContent'),
                                 'Play again')
                # Every word of the note shows, and nothing lies over another.
                note = await s.eval("(function () { const n = document.getElementById('note');"
                                    " return n.scrollWidth <= n.clientWidth &&"
                                    " n.scrollHeight <= n.clientHeight; })()")
                self.assertTrue(note, size)
                shown = {}
                for name in ('#screen', '#touch-keys', '#text-toggle', '#note'):
                    shown[name] = await rect(s, name)
                    self.assertTrue(inside(shown[name], size), f'{size}: {name} {shown[name]}')
                names = list(shown)
                for i, a in enumerate(names):
                    for b in names[i + 1:]:
                        self.assertFalse(overlap(shown[a], shown[b]),
                                         f'{size}: {a} {shown[a]} and {b} {shown[b]}')
            self.run_phone(body, size=size)

    def test_a_tap_on_the_picture_focuses_a_text_field(self):
        async def body(s):
            await self.reach_title(s)
            await s.eval('document.activeElement.blur()')
            self.assertEqual(await s.eval('document.activeElement.tagName'), 'BODY')
            await tap_on(s, '#screen')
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

    def test_key_229_input_events_and_composition_type_as_soft_keyboards_do(self):
        async def body(s):
            await self.reach_title(s)
            await s.send('Input.insertText', {'text': 'x'})
            await s.wait_for(f"risenScreenText().includes({OXEN!r})", 60, 'the oxen question')
            for text in ('1', '2'):
                await s.key('Unidentified', '', None, 229, up=False)
                await s.send('Input.insertText', {'text': text})
                await s.key('Unidentified', '', None, 229, down=False)
            await s.wait_for(f"risenScreenText().includes({OXEN + ' 12'!r})", 60, 'oxen? 12')
            # An input method composes, and nothing is typed until the composition ends.
            await s.send('Input.imeSetComposition', {'text': '0', 'selectionStart': 1,
                                                     'selectionEnd': 1})
            await s.wait_for("document.getElementById('keys').value === '0'", 10, 'composing')
            self.assertNotIn(OXEN + ' 120', await s.eval('risenScreenText()'))
            await s.send('Input.insertText', {'text': '0'})
            await s.wait_for(f"risenScreenText().includes({OXEN + ' 120'!r})", 60, 'oxen? 120')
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

    def test_the_touch_keys_type_the_keys_a_phone_lacks(self):
        async def body(s):
            await self.reach_title(s)
            await tap_on(s, '#touch-keys [data-key=enter]')
            await s.wait_for(f"risenScreenText().includes({OXEN!r})", 60, 'the oxen question')
            await s.send('Input.insertText', {'text': '15'})
            await s.wait_for(f"risenScreenText().includes({OXEN + ' 15'!r})", 30, 'oxen? 15')
            await tap_on(s, '#touch-keys [data-key=backspace]')
            await s.send('Input.insertText', {'text': '50'})
            await s.wait_for(f"risenScreenText().includes({OXEN + ' 150'!r})", 30, 'oxen? 150')
            await tap_on(s, '#touch-keys [data-key=enter]')
            await s.wait_for("risenScreenText().includes('spend on food')", 60, 'the next question')
            # The field kept the focus, so the on-screen keyboard stayed open.
            self.assertEqual(await s.eval('document.activeElement.id'), 'keys')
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

    def test_the_text_view_shows_the_game_large_the_question_last_the_answer_under_it(self):
        async def body(s):
            await self.reach_title(s)
            await s.send('Input.insertText', {'text': 'x'})
            await s.wait_for("document.getElementById('feed').lastElementChild.textContent"
                             f".includes({OXEN!r})", 60, 'the oxen question')
            await tap_on(s, '#text-toggle')
            await s.wait_for("document.body.classList.contains('text-view')", 10, 'the view')
            view = await s.eval("""(function () {
              const feed = document.getElementById('feed'), last = feed.lastElementChild;
              const f = feed.getBoundingClientRect(), q = last.getBoundingClientRect();
              return {size: parseFloat(getComputedStyle(feed).fontSize),
                      fits: feed.scrollWidth <= feed.clientWidth,
                      shown: q.top >= f.top && q.bottom <= f.bottom + 1 && f.bottom <= 844,
                      last: last.textContent, width: f.right - f.left,
                      picture: getComputedStyle(document.getElementById('screen')).visibility};
            })()""")
            self.assertGreaterEqual(view['size'], 20, view)
            # The lines reflow to the width (nothing to scroll sideways), the question last and
            # in sight.
            self.assertTrue(view['fits'] and view['shown'], view)
            self.assertGreater(view['width'], 350, view)
            self.assertEqual(view['last'].strip(), OXEN)
            self.assertEqual(view['picture'], 'hidden')
            # What is typed shows under the question, in the field.
            await s.send('Input.insertText', {'text': '150'})
            await s.wait_for("document.getElementById('echo').textContent === '150'", 30, '150')
            self.assertEqual(await s.eval('document.activeElement.id'), 'keys')
            field, echo, feed = [await rect(s, name) for name in ('#keys', '#echo', '#feed')]
            self.assertEqual(field, echo)
            self.assertGreaterEqual(field[1], feed[3])
            await soft_line(s, '')
            await s.wait_for("document.getElementById('feed').lastElementChild.textContent"
                             ".includes('spend on food')", 30, 'the next question')
            self.assertEqual(await s.eval("document.getElementById('echo').textContent"), '')
            # And back to the picture.
            await tap_on(s, '#text-toggle')
            await s.wait_for("getComputedStyle(document.getElementById('screen')).visibility"
                             " === 'visible'", 10, 'the picture')
        self.run_phone(body)

    def test_the_accessibility_tree_reads_the_title_the_question_and_a_box(self):
        async def game(s):
            await self.reach_title(s)

            def title(texts, tree):
                at = ax_index(texts, 'Road of the Risen 1837')
                return at >= 0 and ax_index(texts, "Press any key when you're ready to go",
                                            at + 1) > at
            texts, _ = await ax_until(s, title, 'the title')
            ready = ax_index(texts, "Press any key when you're ready to go")
            await s.send('Input.insertText', {'text': 'x'})

            def oxen(texts, tree):
                return ax_index(texts, OXEN, ready + 1) > ready and asks(tree, OXEN)
            await ax_until(s, oxen, 'the oxen question after the title')
        self.run_phone(game)

        async def box(s):
            await s.wait_for("window.risenScreenText && risenScreenText().includes('STAND-IN')",
                             90, 'the stand-in')
            await s.send('Input.insertText', {'text': 'k'})
            await s.wait_for(f"({page_tests.SCREEN}).endsWith('Command?')", 60, 'the command')
            await soft_line(s, 'error')
            def dialogs(tree):
                return [n for n in tree['nodes'] if not n.get('ignored') and
                        n.get('role', {}).get('value') == 'alertdialog']
            texts, tree = await ax_until(s, lambda texts, tree: dialogs(tree), 'the dialog')
            self.assertEqual(len(dialogs(tree)), 1)
            dialog = dialogs(tree)[0]
            self.assertEqual(dialog['name']['value'], 'Unhandled Error #5')
            # (Its line breaks read as spaces.)
            self.assertEqual(dialog['description']['value'],
                             'Line:60 Illegal function call Continue?')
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
            # The end is said in the page's status, and the field no longer asks anything.
            await ax_until(s, lambda texts, tree: ax_index(ax_texts(tree, 'status'),
                                                           'The game has ended') >= 0 and
                           ('textbox', 'name', 'The game has ended') in texts, 'the end, said')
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
        # The questions as the plain stream asks them: each line an answer ends.
        questions = [line.strip() for line in plain.split('\n') if line.endswith('? ')]
        self.assertEqual(len(questions), last - 2)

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
            answers = iter(questions)
            for number in range(2, last):
                await self.wait_screen(s, screens[number], f'screen {number}')
                # A screen reader has every question: the field's name, the game's text last.
                question = next(answers)
                await ax_until(s, lambda texts, tree: asks(tree, question), question)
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

#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Plays the game (or the stand-in program) through --plain over pipes, as a reader or a bot
would: write a line only once the question has been read. One case per run:

  golden:NAME         the golden game NAME, compared with the headless runner's transcript
  golden-ascii:NAME   the same with --ascii
  eof-title, eof-prompt, eof-box   end of input at the title, at a question, inside a box
  reader-gone         the reader closes the output
  sigterm             SIGTERM at the title and with a box open
  box                 an error box answered, a refused answer first
  break-box           [Break] in an error box and in a critical one ends the game
  refused             keys a question refuses are reported in words
  keys                single keys by character and by name, an empty line, a drain loop
  pause               [Pause] freezes the program and any line goes on
  bot                 a whole game of random length answered by reading the questions
  line-ends           CR LF, a lone CR, CR NUL and LF each end one answer, typed ahead and not
  long-line           an answer far longer than the game takes is cut, said once, and quick
  from-terminal       input from a terminal, output through a pipe (tee): key sequences are
                      keys, and the answer's line ends once

Every wait is a condition with a generous limit; every process started is ended.
"""

import argparse
import os
import pty
import termios
import re
import select
import signal
import subprocess
import sys
import time

LIMIT = 60.0  # seconds for any one condition; the machine may be busy


class Failure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


class Plain:
    """The program on a pipe pair. typed_ahead lines are in its input before it starts."""

    def __init__(self, argv, typed_ahead=()):
        read_end, self.write_end = os.pipe()
        os.write(self.write_end, "".join(line + "\n" for line in typed_ahead).encode())
        self.process = subprocess.Popen(argv, stdin=read_end, stdout=subprocess.PIPE,
                                        stderr=subprocess.PIPE)
        os.close(read_end)
        self.out = b""
        self.mark = 0  # where the text since the last answer starts

    def _read_some(self, deadline):
        remaining = deadline - time.monotonic()
        if remaining <= 0:
            return False
        ready, _, _ = select.select([self.process.stdout], [], [], remaining)
        if ready:
            data = os.read(self.process.stdout.fileno(), 65536)
            if not data:
                return False
            self.out += data
        return True

    def since_answer(self):
        return self.out[self.mark:].decode("utf-8", errors="replace")

    def wait_for(self, condition, what):
        deadline = time.monotonic() + LIMIT
        while not condition(self.since_answer()):
            if not self._read_some(deadline):
                raise Failure(f"waited for {what}; the output since the last answer was:\n"
                              f"{self.since_answer()!r}")
        return self.since_answer()

    def answer(self, line, end="\n"):
        self.mark = len(self.out)
        os.write(self.write_end, (line + end).encode())

    def exit_code(self):
        """Reads until the program ends by itself; returns its exit code (None if it did not)."""
        deadline = time.monotonic() + LIMIT
        while self._read_some(deadline):
            pass
        try:
            return self.process.wait(timeout=max(0.0, deadline - time.monotonic()))
        except subprocess.TimeoutExpired:
            return None

    def finish(self):
        """Ends the input, reads the rest; returns the exit code."""
        if self.write_end is not None:
            os.close(self.write_end)
            self.write_end = None
        deadline = time.monotonic() + LIMIT
        while self._read_some(deadline):
            pass
        try:
            code = self.process.wait(timeout=LIMIT)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
            raise Failure("the program did not end after its input did")
        self.errors = self.process.stderr.read().decode(errors="replace")
        # A sanitizer's report does not change the exit code of a process that ends with _exit.
        for report in ("ThreadSanitizer", "AddressSanitizer", "LeakSanitizer", "runtime error:"):
            check(report not in self.errors, f"the program's standard error:\n{self.errors}")
        return code

    def kill(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()
        if self.write_end is not None:
            os.close(self.write_end)
            self.write_end = None


def check_stream(raw, ascii_only):
    check(b"\x1b" not in raw, "the output contains an escape character")
    try:
        text = raw.decode("utf-8")
    except UnicodeDecodeError as e:
        raise Failure(f"the output is not UTF-8: {e}")
    if ascii_only:
        odd = sorted({c for c in text if ord(c) > 126 or (ord(c) < 32 and c != "\n")})
        check(not odd, f"--ascii wrote characters outside ASCII: {odd!r}")
    return text


def lines_equal(text, wanted):
    return sum(1 for line in text.split("\n") if line.strip() == wanted.strip())


# ---- the headless runner's transcript ----

def headless_transcript(args, headless, golden, name):
    options = open(os.path.join(golden, name + ".args")).read().split()
    run = subprocess.run([headless] + options + [os.path.join(golden, name + ".script")],
                         stdout=subprocess.PIPE, timeout=LIMIT)
    screens, final, code = [], None, None
    rows = run.stdout.decode("utf-8").split("\n")
    i = 0
    while i < len(rows):
        head = re.match(r"=== (screen \d+|final) row (\d+) col (\d+)", rows[i])
        if head:
            screen = {"row": int(head.group(2)), "col": int(head.group(3)),
                      "rows": rows[i + 1:i + 26]}
            if head.group(1) == "final":
                final = screen
            else:
                screens.append(screen)
            i += 26
            continue
        exit_line = re.match(r"=== exit (\d+)", rows[i])
        if exit_line:
            code = int(exit_line.group(1))
        i += 1
    return screens, final, code


def question_of(screen):
    """The question a reader is left with: the cursor's row up to the cursor, or, with the
    cursor at the start of a blank row, the last text above it."""
    rows = screen["rows"]
    r, keep = screen["row"] - 1, screen["col"] - 1
    text = rows[r]
    if len(text) < keep:
        text += " " * (keep - len(text))
    if keep == 0 and not text.strip():
        above = [row for row in rows[:r] if row.strip()]
        return above[-1].rstrip() if above else ""
    return text


def script_answers(golden, name, screens):
    answers = []
    lines = open(os.path.join(golden, name + ".script")).read().split("\n")
    if lines and lines[-1] == "":
        lines.pop()
    check(len(lines) == len(screens), f"{name}: a screen for every script line")
    for line, screen in zip(lines, screens):
        if line == "@word":
            word = re.search(r"Type (\w+)\?", question_of(screen))
            check(word, f"{name}: no word to type in {question_of(screen)!r}")
            answers.append(word.group(1))
        elif line.startswith("@keys "):
            answers.append(line[len("@keys "):])
        elif line.startswith("@@"):
            answers.append(line[1:])
        else:
            check(not line.startswith("@") and "\\" not in line, f"{name}: cannot type {line!r}")
            answers.append(line)
    return answers


def case_golden(a, name, ascii_only):
    screens, final, code = headless_transcript(a, a.headless, a.golden, name)
    answers = script_answers(a.golden, name, screens)
    questions = [question_of(s) for s in screens]
    argv = [a.game, "--plain", "--no-sound"] + (["--ascii"] if ascii_only else [])
    # The title's key is typed ahead, as the headless runner queues it before the start.
    p = Plain(argv, typed_ahead=[answers[0]])
    try:
        for k in range(1, len(answers)):
            q = questions[k]
            text = p.wait_for(lambda t: t.endswith(q), f"question {k + 1}: {q!r}")
            check(lines_equal(text, q) == 1,
                  f"question {k + 1} {q!r} is not written once since the last answer:\n{text}")
            if k == 1:
                check(lines_equal(text, questions[0]) == 1, "the title's question, once")
            p.answer(answers[k])
        exit_code = p.finish()
    finally:
        p.kill()
    text = check_stream(p.out, ascii_only)
    check(exit_code == code, f"exit code {exit_code}, the headless runner's {code}")
    # The same ending: every row of the headless runner's last screen has been written.
    # A question's row also holds its answer, which only the reader's own echo shows.
    written = {line.strip() for line in text.split("\n")}
    asked = [q.strip() for q in questions if q.strip()]
    for row in final["rows"]:
        if row.strip() and (not ascii_only or row.isascii()):
            check(row.strip() in written or any(row.strip().startswith(q) for q in asked),
                  f"the final row {row!r} was never written")
    # Text that stayed on the screen over several questions, and scrolled, came once.
    intro = "No one knew just how this plague had come to existence. No one knew for sure."
    check(lines_equal(text, intro) == 1, "the introduction's first line, once")
    check(text.endswith("\n"), "the last line is ended")


# ---- end of input ----

def case_eof_title(a):
    p = Plain([a.game, "--plain", "--no-sound"])
    try:
        p.wait_for(lambda t: t.endswith("Press any key when you're ready to go"), "the title")
        code = p.finish()
    finally:
        p.kill()
    text = check_stream(p.out, False)
    check(code == 0, f"exit code {code}")
    check(lines_equal(text, "Road of the Risen 1837") == 1, "the title once")
    check(lines_equal(text, "Press any key when you're ready to go") == 1, "the question once")
    check(text.endswith("go\n"), f"the question's line ended, nothing after it: {text[-80:]!r}")


def case_eof_prompt(a):
    # Everything typed ahead; the input ends at the food question.
    p = Plain([a.game, "--plain", "--no-sound"], typed_ahead=["x", "150"])
    try:
        code = p.finish()
    finally:
        p.kill()
    text = check_stream(p.out, False)
    check(code == 0, f"exit code {code}")
    oxen = "How much do you want to pay for a team of oxen? "
    food = "How much do you want to spend on food? "
    check(lines_equal(text, oxen) == 1 and lines_equal(text, food) == 1,
          f"each question once:\n{text}")
    check(text.endswith(food + "\n"), f"the food question last, its line ended: {text[-80:]!r}")


def case_eof_box(a):
    p = Plain([a.standin], typed_ahead=["s"])
    try:
        p.wait_for(lambda t: t.endswith("Command? "), "the first question")
        p.answer("error")
        p.wait_for(lambda t: t.endswith("(y/n) "), "the box's question")
        code = p.finish()
    finally:
        p.kill()
    text = check_stream(p.out, False)
    check(code == 0, f"exit code {code}")
    check(lines_equal(text, "Unhandled Error #5") == 1, f"the box once:\n{text}")
    check("after the error" not in text, "the program went on past an unanswered box")
    check(text.endswith("\n"), "the last line is ended")


def case_reader_gone(a):
    """The reader closes its end of the output: the game ends in order."""
    p = Plain([a.game, "--plain", "--no-sound"])
    try:
        p.wait_for(lambda t: t.endswith("Press any key when you're ready to go"), "the title")
        p.process.stdout.close()
        p.answer("x")
        code = p.process.wait(timeout=LIMIT)
    finally:
        p.kill()
    check(code == 0, f"exit code {code}")


def case_sigterm(a):
    """SIGTERM ends the game in order at a question, and does not wait for an open box."""
    for argv, typed, asked in (([a.game, "--plain", "--no-sound"], [], "Press any key when"),
                               ([a.standin], ["s", "error"], "Continue? (y/n) ")):
        p = Plain(argv, typed_ahead=typed)
        try:
            p.wait_for(lambda t: asked in t, repr(asked))
            p.process.send_signal(signal.SIGTERM)
            code = p.finish()
        finally:
            p.kill()
        check(code == 0, f"{argv[0]}: exit code {code} after SIGTERM")
        check(p.out.endswith(b"\n"), f"{argv[0]}: the last line is ended")


# ---- boxes, refused keys, single keys, pause ----

def case_box(a):
    p = Plain([a.standin], typed_ahead=["s"])
    try:
        p.wait_for(lambda t: t.endswith("Command? "), "the first question")
        p.answer("error")
        text = p.wait_for(lambda t: t.endswith("(y/n) "), "the box's question")
        check(re.search(r"Unhandled Error #5\nLine:60\n.+\nContinue\? \(y/n\) $", text),
              f"the box as text:\n{text}")
        p.answer("x")
        text = p.wait_for(lambda t: t.endswith("(y/n) "), "the box asked again")
        check("(not accepted: x)" in text, f"the refused answer said in words:\n{text}")
        p.answer("y")
        text = p.wait_for(lambda t: t.endswith("Command? "), "the question after the box")
        check(lines_equal(text, "after the error") == 1, f"the program went on:\n{text}")
        p.answer("return")
        code = p.finish()
    finally:
        p.kill()
    check_stream(p.out, False)
    check(code == 0, f"exit code {code}")


def case_break_box(a):
    """[Break] answers a box with the answer that ends the game, which then ends in order."""
    for command, asked in (("error", "(y/n) "), ("critical", "(Enter) ")):
        p = Plain([a.standin], typed_ahead=["s"])
        try:
            p.wait_for(lambda t: t.endswith("Command? "), "the first question")
            p.answer(command)
            p.wait_for(lambda t: t.endswith(asked), f"the {command} box")
            p.answer("[Break]")
            # The input stays open: its end would answer the box too.
            code = p.exit_code()
        finally:
            p.kill()
        text = check_stream(p.out, False)
        check(code == 0, f"{command}: exit code {code}")
        check("after the error" not in text, f"{command}: the program went on past the box")
        check(text.endswith("\n"), f"{command}: the last line is ended")


def case_refused(a):
    p = Plain([a.game, "--plain", "--no-sound"], typed_ahead=["x"])
    try:
        oxen = "How much do you want to pay for a team of oxen? "
        p.wait_for(lambda t: t.endswith(oxen), "the oxen question")
        p.answer("1x5y0")
        food = "How much do you want to spend on food? "
        text = p.wait_for(lambda t: t.endswith(food), "the food question")
        check("(not accepted: x, y)" in text, f"the refused keys said in words:\n{text}")
        check(lines_equal(text, oxen) == 0, "the oxen question is not asked again")
        p.answer("[Break]")
        code = p.finish()
    finally:
        p.kill()
    check_stream(p.out, False)
    check(code == 0, f"exit code {code}")


def case_keys(a):
    p = Plain([a.standin], typed_ahead=["s"])
    try:
        cases = [("a", "key 97"), ("", "key 13"), ("[F1]", "key 0 59"), ("[up]", "key 0 72"),
                 ("[Escape]", "key 27"), ("é", "key 130"), ("xyz", "key 120")]
        p.wait_for(lambda t: t.endswith("Command? "), "the first question")
        for typed, shown in cases:
            p.answer("key")
            p.wait_for(lambda t: not t.endswith("\n") and not t.endswith("Command? ") and
                       "STAND-IN" not in t and t.strip() != "", "the single-key wait")
            p.answer(typed)
            text = p.wait_for(lambda t: t.endswith("Command? "), f"the result of {typed!r}")
            check(lines_equal(text, shown) == 1, f"{typed!r} should give {shown!r}:\n{text}")
        # A loop that drains the queue reads it empty once and is not taken for a wait.
        p.answer("drain")
        text = p.wait_for(lambda t: t.endswith("Command? "), "the question after the drain")
        check(lines_equal(text, "drained 0") == 1, f"the drain:\n{text}")
        p.answer("return")
        code = p.finish()
    finally:
        p.kill()
    check_stream(p.out, False)
    check(code == 0, f"exit code {code}")


def case_pause(a):
    p = Plain([a.standin], typed_ahead=["s"])
    try:
        p.wait_for(lambda t: t.endswith("Command? "), "the first question")
        p.answer("[Pause]")
        p.wait_for(lambda t: t.endswith("(paused: any line goes on) "), "the pause")
        p.answer("goes on")
        text = p.wait_for(lambda t: t.endswith("Command? "), "the question again")
        p.answer("hello")
        text = p.wait_for(lambda t: t.endswith("Command? "), "the question after hello")
        check(lines_equal(text, "echo hello") == 1, f"the line after the pause:\n{text}")
        p.answer("return")
        code = p.finish()
    finally:
        p.kill()
    check_stream(p.out, False)
    check(code == 0, f"exit code {code}")


# ---- line ends, long lines, a terminal's lines ----

def case_line_ends(a):
    """Each kind of line end ends one answer: an extra Enter would answer the next question
    with an empty line ("echo" alone), a missing one would wait for ever."""
    ends = ["\r\n", "\r", "\r\0", "\n"]
    typed = "s\r\n" + "".join(f"ahead{i}{end}" for i, end in enumerate(ends))
    p = Plain([a.standin])
    try:
        os.write(p.write_end, typed.encode())
        for i in range(len(ends)):
            p.wait_for(lambda t: lines_equal(t, f"echo ahead{i}") == 1, f"echo ahead{i}")
        # And one at a time, the input left open after each: the game answers every one.
        for i, end in enumerate(ends):
            p.wait_for(lambda t: t.endswith("Command? "), "the question")
            p.answer(f"typed{i}", end)
            p.wait_for(lambda t: lines_equal(t, f"echo typed{i}") == 1, f"echo typed{i}")
        p.wait_for(lambda t: t.endswith("Command? "), "the last question")
        p.answer("return", "\r\n")
        code = p.finish()
    finally:
        p.kill()
    text = check_stream(p.out, False)
    check(code == 0, f"exit code {code}")
    check(lines_equal(text, "echo") == 0, f"an empty answer came from a line end:\n{text}")


def case_long_line(a):
    p = Plain([a.standin], typed_ahead=["s"])
    try:
        p.wait_for(lambda t: t.endswith("Command? "), "the first question")
        started = time.monotonic()
        p.answer("a" * 10000)
        text = p.wait_for(lambda t: t.endswith("Command? "), "the question after the answer")
        took = time.monotonic() - started
        p.answer("return")
        code = p.finish()
    finally:
        p.kill()
    check(code == 0, f"exit code {code}")
    note = "(the answer was cut at 255 characters)"
    check(text.count(note) == 1, f"the cut said once:\n{text}")
    joined = text.replace("\n", "")
    check(re.search(r"echo a{255}(?!a)", joined), f"the first 255 characters taken:\n{text}")
    # Not a timing test: a bound that only a key per read of the whole line would break.
    check(took < LIMIT, f"the answer took {took:.1f} s")


class PlainOnTerminal(Plain):
    """The program reading a terminal (a pty in its line mode, as a shell leaves it) and writing
    into a pipe, as in `road-of-the-risen --plain | tee log`."""

    def __init__(self, argv):
        self.master, slave = pty.openpty()
        self.process = subprocess.Popen(argv, stdin=slave, stdout=subprocess.PIPE,
                                        stderr=subprocess.PIPE, start_new_session=True)
        os.close(slave)
        self.write_end = None
        self.out = b""
        self.mark = 0
        self.echo = b""

    def _read_some(self, deadline):
        # The terminal's echo is read too, so that it never fills.
        while select.select([self.master], [], [], 0)[0]:
            try:
                self.echo += os.read(self.master, 65536)
            except OSError:
                break
        return super()._read_some(min(deadline, time.monotonic() + 0.2)) or \
            time.monotonic() < deadline

    def answer(self, line, end="\n"):
        self.mark = len(self.out)
        os.write(self.master, (line + end).encode())

    def finish(self):
        os.write(self.master, b"\x04")  # end of input, as Ctrl+D at the start of a line
        deadline = time.monotonic() + LIMIT
        while self.process.poll() is None and time.monotonic() < deadline:
            self._read_some(time.monotonic() + 0.2)
        try:
            code = self.process.wait(timeout=1)
        except subprocess.TimeoutExpired:
            raise Failure("the program did not end after its input did")
        self.out += self.process.stdout.read()
        self.errors = self.process.stderr.read().decode(errors="replace")
        return code

    def kill(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()
        if self.master is not None:
            os.close(self.master)
            self.master = None


def case_from_terminal(a):
    p = PlainOnTerminal([a.standin])
    try:
        p.wait_for(lambda t: t.endswith("Press any key") or "STAND-IN" in t, "the start")
        p.answer("s")
        for typed, shown in (("\x1b[A", "key 0 72"), ("\x1bOP", "key 0 59"), ("b", "key 98")):
            p.wait_for(lambda t: t.endswith("Command? "), "the question")
            p.answer("key")
            p.wait_for(lambda t: not t.endswith("\n") and not t.endswith("Command? ") and
                       t.strip() != "", "the single-key wait")
            p.answer(typed)
            text = p.wait_for(lambda t: t.endswith("Command? "), f"the result of {typed!r}")
            check(lines_equal(text, shown) == 1, f"{typed!r} should give {shown!r}:\n{text}")
        p.answer("return")
        code = p.finish()
    finally:
        p.kill()
    text = check_stream(p.out, False)
    check(code == 0, f"exit code {code}")
    # The terminal's echo ended each answer's line; the pipe (and so tee's copy on the terminal)
    # gets no second line end.
    check("? \n" not in text, f"a line end after an echoed answer:\n{text}")


# ---- a bot ----

BOT_RULES = [
    (r"team of oxen\? $", "250"),
    (r"spend on food\? $", "70"),
    (r"spend on ammunition\? $", "30"),
    (r"spend on clothes\? $", "40"),
    (r"medicine, bandages.*\? $", "20"),
    (r"rank yourself\? $", "2"),
    (r"\(1\) hunt or \(2\) continue on\? $", "2"),
    (r"\(3\) push on\? $", "3"),
    (r"eat \(1\) poorly.*\? $", "2"),
    (r"What do you want to do\? $", "3"),
    (r"^(?:Food|Ammunition|Clothing|Medicine and supplies)\? $", "0"),
    (r"Type (\w+)\? $", None),
    (r"play again\? $|Which is it\? $", "n"),
    (r"Press any key", ""),
]


def bot_answer(question):
    for pattern, reply in BOT_RULES:
        found = re.search(pattern, question)
        if found:
            return found.group(1) if reply is None else reply
    return None


def case_bot(a):
    p = Plain([a.game, "--plain", "--no-sound"])
    try:
        for asked in range(1000):
            text = p.wait_for(lambda t: not t.endswith("\n") and
                              bot_answer(t.rsplit("\n", 1)[-1]) is not None,
                              "a question the bot knows")
            question = text.rsplit("\n", 1)[-1]
            reply = bot_answer(question)
            # Told what went wrong, as a reader would be.
            if "You don't have enough to eat that well." in text:
                reply = "1"
            p.answer(reply)
            if question.startswith("Press any key to continue"):
                break
        else:
            raise Failure("the game did not end:\n" + p.out.decode(errors="replace")[-3000:])
        code = p.finish()
    finally:
        p.kill()
    text = check_stream(p.out, False)
    check(code == 0, f"exit code {code}")
    check(lines_equal(text, "Would you like to play again? ") == 1, "one game to its end")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("case")
    parser.add_argument("--game", required=True)
    parser.add_argument("--headless", required=True)
    parser.add_argument("--standin", required=True)
    parser.add_argument("--golden", required=True)
    a = parser.parse_args()
    kind, _, name = a.case.partition(":")
    cases = {"eof-title": case_eof_title, "eof-prompt": case_eof_prompt,
             "eof-box": case_eof_box, "box": case_box, "break-box": case_break_box,
             "refused": case_refused,
             "keys": case_keys, "pause": case_pause, "bot": case_bot,
             "reader-gone": case_reader_gone, "sigterm": case_sigterm,
             "line-ends": case_line_ends, "long-line": case_long_line,
             "from-terminal": case_from_terminal}
    try:
        if kind == "golden":
            case_golden(a, name, False)
        elif kind == "golden-ascii":
            case_golden(a, name, True)
        else:
            cases[kind](a)
    except Failure as failure:
        print(f"FAILED {a.case}: {failure}", file=sys.stderr)
        return 1
    print(f"passed {a.case}")
    return 0


if __name__ == "__main__":
    sys.exit(main())

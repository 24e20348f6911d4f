#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""The Windows front ends end to end under wine, driven from this machine's side.

    wine_e2e.py TEST --game EXE --runner EXE --standin EXE --font FONT_CPP

TEST is window_game, window_standin, console_game, console_standin or command_line. The
window plays on a private Xvfb server: keys are real X key events (xdotool, XTEST), the picture
is read back from the server and its cells decoded with the game's own font. The console plays
in a private tmux server. Both are compared with what the headless runner shows of the same
game. Everything started is ended at the end, and dies with this driver if it is killed (the
servers and the programs are started to die with their parent).

A booted wine prefix given in WINEPREFIX (the Windows stage boots one for the whole run) serves
the console and command-line tests as it is, and a window test links a prefix of its own from it
(a prefix's first program settles whether its programs have a display); without one, each test
makes a private prefix and boots it first.
"""

import argparse
import ctypes
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import x11_picture  # noqa: E402

PATIENCE = 60.0  # seconds for any one thing to show: wine starts slowly on a busy machine
TITLE_LINE = "Press any key when you're ready to go"
OXEN = "How much do you want to pay for a team of oxen?"
EXTRA_KEYSYMS = ["eacute"]  # keys sent that the X server's own map lacks

_libc = ctypes.CDLL(None, use_errno=True)


def _die_with_parent():
    # PR_SET_PDEATHSIG: the child gets SIGKILL when this driver goes, however it goes.
    _libc.prctl(1, signal.SIGKILL, 0, 0, 0)


class Failure(Exception):
    pass


# What a failure shows besides its words: the screen of the test's window or console.
shown_now = None


def wait_for(what, condition, patience=PATIENCE):
    """Polls condition until it gives a true value (returned) or patience runs out (Failure)."""
    deadline = time.monotonic() + patience
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() > deadline:
            screen = "\n".join("  |" + r for r in shown_now()) if shown_now else ""
            raise Failure("waited %.0f s for %s; shown:\n%s" % (patience, what, screen))
        time.sleep(0.1)


def remove_left_behind():
    """The scratch folders of drivers that were killed (their prefixes, their scripts)."""
    top = tempfile.gettempdir()
    for name in os.listdir(top):
        m = re.match(r"risen-wine-(\d+)-", name)
        if m and not os.path.exists("/proc/" + m.group(1)):
            shutil.rmtree(os.path.join(top, name), ignore_errors=True)


def link_prefix(given, prefix):
    """A prefix of its own from a booted one: its files linked, not copied (wine only reads
    them), the registry that its server writes copied, and the temporary folders (where other
    tests' programs write as this runs) empty."""
    for folder, dirs, files in os.walk(given):
        target = os.path.join(prefix, os.path.relpath(folder, given))
        os.makedirs(target, exist_ok=True)
        for name in [d for d in dirs if d.lower() == "temp"]:
            os.makedirs(os.path.join(target, name), exist_ok=True)
            dirs.remove(name)
        for name in list(dirs):
            source = os.path.join(folder, name)
            if os.path.islink(source):
                os.symlink(os.readlink(source), os.path.join(target, name))
                dirs.remove(name)
        for name in files:
            source, copy = os.path.join(folder, name), os.path.join(target, name)
            try:
                if os.path.islink(source):
                    os.symlink(os.readlink(source), copy)
                elif folder == given and name.endswith(".reg"):
                    shutil.copy2(source, copy)
                else:
                    os.link(source, copy)
            except FileNotFoundError:
                pass  # gone meanwhile: another program's file


class Run:
    """What one test starts: the wine prefix's environment, servers and programs."""

    def __init__(self, display_needed):
        remove_left_behind()
        self.scratch = tempfile.mkdtemp(prefix="risen-wine-%d-" % os.getpid())
        self.env = dict(os.environ, WINEDEBUG="-all", WINEDLLOVERRIDES="mscoree,mshtml=")
        self.env.pop("DISPLAY", None)
        self.processes = []
        self.boot_pending = False
        given = os.environ.get("WINEPREFIX")
        booted = given and os.path.exists(os.path.join(given, "system.reg"))
        # A prefix's first program settles for all that follow whether there is a display: a
        # window needs a prefix (and a wine server) of its own, started on its X server.
        self.own_prefix = display_needed or not booted
        if not self.own_prefix:
            return
        prefix = os.path.join(self.scratch, "prefix")
        self.env["WINEPREFIX"] = prefix
        if booted:
            # The booted prefix's files linked, not copied (wine only reads them); the registry,
            # which the server writes, copied.
            link_prefix(given, prefix)
            self.boot_pending = False
        else:
            self.boot_pending = True
        if not display_needed:
            self.boot()

    def boot(self):
        """The prefix's first program, which makes a new one and settles the display."""
        if self.own_prefix and self.boot_pending:
            subprocess.run(["wine", "cmd", "/c", "exit"], env=self.env, check=True, timeout=240,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                           preexec_fn=_die_with_parent)
            self.boot_pending = False

    def start(self, argv, **kwargs):
        p = subprocess.Popen(argv, env=self.env, preexec_fn=_die_with_parent, **kwargs)
        self.processes.append(p)
        return p

    def end(self):
        for p in reversed(self.processes):
            if p.poll() is None:
                p.kill()
            try:
                p.wait(timeout=10)
            except subprocess.TimeoutExpired:
                pass
        if self.own_prefix:
            subprocess.run(["wineserver", "-k"], env=self.env, timeout=30,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        shutil.rmtree(self.scratch, ignore_errors=True)


# --- what the headless runner shows of a game --------------------------------------------------

def runner_screens(run, runner, script_lines, args=()):
    """The runner's transcript of a script: {screen number: list of 25 rows}."""
    script = os.path.join(run.scratch, "script.txt")
    with open(script, "w", encoding="utf-8") as f:
        f.write("\n".join(script_lines) + "\n")
    out = subprocess.run(["wine", runner] + list(args) + [script], env=run.env, timeout=240,
                         stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                         preexec_fn=_die_with_parent).stdout.decode("utf-8")
    screens, current = {}, None
    for line in out.split("\n"):
        m = re.match(r"=== screen (\d+)", line)
        if m:
            current = screens.setdefault(int(m.group(1)), [])
            continue
        if line.startswith("==="):
            current = None
        elif current is not None and len(current) < 25:
            current.append(line.rstrip())
    if not screens:
        raise Failure("the runner showed no screen:\n" + out)
    return screens


# --- the window's picture, decoded -------------------------------------------------------------

def cp437_char(code):
    low = " ☺☻♥♦♣♠•◘○◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼"
    if code < 32:
        return low[code]
    if code == 127:
        return "⌂"
    return bytes([code]).decode("cp437")


def read_font(path):
    """{glyph bits: character} from the game's 8x16 font table (one 0/1 per pixel)."""
    text = open(path, encoding="utf-8").read()
    body = text[text.index("{") + 1: text.rindex("}")]
    bits = [int(b) for b in re.findall(r"\b[01]\b", re.sub(r"//[^\n]*", "", body))]
    if len(bits) != 256 * 16 * 8:
        raise Failure("the font table has %d pixels" % len(bits))
    glyphs = {}
    for code in range(256):
        value = 0
        for b in bits[code * 128: (code + 1) * 128]:
            value = value << 1 | b
        # The first code with a shape names it (a space before the blanks that look like it).
        glyphs.setdefault(value, cp437_char(code if code != 0 else 32))
    return glyphs


def decode_picture(picture, glyphs, scale=1):
    """The picture's 80 x 25 cells as text rows ('?' for a cell no glyph of the font makes)."""
    width, height, rows = picture
    full = (1 << 128) - 1
    text = []
    for cy in range(height // (16 * scale)):
        line = []
        for cx in range(width // (8 * scale)):
            pixels = [rows[(cy * 16 + y) * scale][(cx * 8 + x) * scale]
                      for y in range(16) for x in range(8)]
            background = max(set(pixels), key=pixels.count)
            value = 0
            for p in pixels:
                value = value << 1 | (p != background)
            character = glyphs.get(value) or glyphs.get(full ^ value)
            if character is None and value < 1 << 32:
                # Only the bottom rows: the text cursor over a blank.
                character = " "
            line.append(character or "?")
        text.append("".join(line).rstrip())
    return text


class GameWindow:
    """A wine program's window on a private Xvfb server."""

    def __init__(self, run):
        self.run = run
        read, write = os.pipe()
        run.start(["Xvfb", "-displayfd", str(write), "-screen", "0", "1600x1200x24",
                   "-nolisten", "tcp", "-noreset"], pass_fds=(write,), stdout=subprocess.DEVNULL,
                  stderr=subprocess.DEVNULL)
        os.close(write)
        number = b""
        with os.fdopen(read, "rb") as f:
            number = f.readline().strip()
        if not number:
            raise Failure("Xvfb did not start")
        self.display = ":" + number.decode()
        run.env["DISPLAY"] = self.display
        # The keys the tests send beyond the server's own map, in it before wine reads it.
        if not x11_picture.map_keysyms(self.display, EXTRA_KEYSYMS):
            raise Failure("no spare keys on the X server for " + " ".join(EXTRA_KEYSYMS))
        run.boot()
        self.program = None
        self.window = None

    def xdotool(self, *args):
        return subprocess.run(["xdotool"] + list(args), env=self.run.env, timeout=60,
                              stdout=subprocess.PIPE, stderr=subprocess.DEVNULL).stdout.decode()

    def find(self, name):
        ids = self.xdotool("search", "--onlyvisible", "--name", "^%s$" % re.escape(name)).split()
        return int(ids[0]) if ids else None

    def open(self, argv, name="Untitled", glyphs=None):
        global shown_now
        if glyphs:
            shown_now = lambda: self.screen(glyphs)
        self.program = self.run.start(["wine"] + argv, stdout=subprocess.DEVNULL,
                                      stderr=subprocess.PIPE)
        self.window = wait_for("the window " + name, lambda: self.find(name))
        wait_for("the window shown", lambda: self.size())
        self.click()
        return self.window

    def focus(self, window):
        self.xdotool("windowfocus", "--sync", str(window))

    def click(self, window=None):
        """The keyboard's focus as a player gives it, a click in the window's corner: wine takes
        a window as active only so (a focus set from outside holds for a moment only), and the
        keys after the click come after it."""
        self.xdotool("mousemove", "--window", str(window or self.window), "8", "8", "click", "1")

    def keys(self, *names):
        self.xdotool("key", "--clearmodifiers", "--delay", "30", *names)

    def type(self, text):
        self.xdotool("type", "--delay", "30", text)

    def picture(self, window=None):
        return x11_picture.window_picture(self.display, window or self.window)

    def size(self, window=None):
        return x11_picture.window_size(self.display, window or self.window)

    def screen(self, glyphs, scale=1):
        picture = self.picture()
        return decode_picture(picture, glyphs, scale) if picture else []

    def wait_text(self, glyphs, text, scale=1):
        return wait_for("%r in the window" % text,
                        lambda: any(text in row for row in self.screen(glyphs, scale)) and
                        self.screen(glyphs, scale))

    def close_request(self, window=None):
        """What a window manager sends for the close button: WM_DELETE_WINDOW."""
        x11_picture.send_delete_window(self.display, window or self.window)

    def exit_code(self):
        try:
            return self.program.wait(timeout=PATIENCE)
        except subprocess.TimeoutExpired:
            raise Failure("the program did not end")


def check(condition, what):
    if not condition:
        raise Failure(what)


# --- the tests ---------------------------------------------------------------------------------

def window_game(run, o):
    """The game in the window: its title as the runner shows it, 1:1 and at scale 2; an answer
    typed with X key events; the close button ends it with 0; --scale auto fits the desktop."""
    glyphs = read_font(o.font)
    w = GameWindow(run)
    screens = runner_screens(run, o.runner, ["@keys x", "100", "2"])
    w.open([o.game, "--no-sound"], glyphs=glyphs)
    check(w.size() == (640, 400), "the client area is %s, not 640 x 400" % (w.size(),))
    wait_for("the title", lambda: w.screen(glyphs) == (screens[1] + [""] * 25)[:25])
    w.keys("space")
    w.wait_text(glyphs, OXEN)
    # A number question refuses letters; the digits and Enter answer it.
    w.type("ab100")
    w.keys("Return")
    wait_for("the next question", lambda: w.screen(glyphs)[:25] == (screens[3] + [""] * 25)[:25]
             or None)
    w.close_request()
    code = w.exit_code()
    check(code == 0, "closing the window ended the game with %d" % code)

    w.open([o.game, "--no-sound", "--scale", "2"])
    check(w.size() == (1280, 800), "at scale 2 the client area is %s" % (w.size(),))
    wait_for("the title at scale 2",
             lambda: w.screen(glyphs, 2) == (screens[1] + [""] * 25)[:25])
    w.close_request()
    check(w.exit_code() == 0, "closing the window at scale 2 did not end the game with 0")
    # The largest whole scale whose window fits the desktop: 2 of 1600 x 1200 (3 is too wide).
    w.open([o.game, "--no-sound", "--scale", "auto"])
    wait_for("the window at the scale that fits", lambda: w.size() == (1280, 800))
    w.close_request()
    check(w.exit_code() == 0, "closing the window at scale auto did not end the game with 0")


def standin_key(w, glyphs, keys, shown):
    w.type("key")
    w.keys("Return")
    w.wait_text(glyphs, "Command? key")
    w.keys(*keys)
    wait_for("%s for %s" % (shown, keys),
             lambda: [r for r in w.screen(glyphs) if r][-2:] == [shown, "Command?"])


def window_standin(run, o):
    """The stand-in program in the window: keys with their scan codes and modifiers, a Shift let
    go of in another window, Pause, the error box by the shared rules, and Ctrl+Break."""
    glyphs = read_font(o.font)
    w = GameWindow(run)
    w.open([o.standin], glyphs=glyphs)
    w.wait_text(glyphs, "STAND-IN")
    w.type("k")
    w.wait_text(glyphs, "Command?")
    cases = [(["a"], "key 97"), (["shift+a"], "key 65"), (["Escape"], "key 27"),
             (["BackSpace"], "key 8"), (["Tab"], "key 9"), (["shift+Tab"], "key 0 15"),
             (["Up"], "key 0 72"), (["Home"], "key 0 71"), (["Next"], "key 0 81"),
             (["Delete"], "key 0 83"), (["F1"], "key 0 59"), (["F12"], "key 0 134"),
             (["ctrl+a"], "key 1"), (["ctrl+Up"], "key 0 141"), (["alt+x"], "key 0 45"),
             (["ctrl+Return"], "key 10"), (["ctrl+2"], "key 0 3"), (["KP_Home"], "key 0 71"),
             (["eacute"], "key 130")]
    for keys, shown in cases:
        standin_key(w, glyphs, keys, shown)

    # A Shift whose release goes to another window is let go of when the focus goes.
    w.xdotool("keydown", "shift")
    w.focus(x11_picture.root_window(w.display))
    w.xdotool("keyup", "shift")
    w.click()
    standin_key(w, glyphs, ["a"], "key 97")

    # The lock toggles reach the key side as the keyboard has them (asked again until the
    # host's next look at the keyboard has passed). Num Lock: Caps Lock would change the
    # letters typed, and wine keeps no Scroll Lock toggle.
    for shown in ("locks 32", "locks 0"):
        w.keys("Num_Lock")
        wait_for(shown, lambda: locks_shown(w, glyphs) == shown)

    # Pause holds the program; the key that ends it is not queued.
    w.type("pa")
    w.keys("Pause")
    w.keys("u")
    w.type("se")
    w.keys("Return")
    w.wait_text(glyphs, "echo pase")

    # The error box takes the keys every front end's box takes, not the system box's own.
    # Escape does not answer a Yes/No question (had it answered No, the program would end).
    open_box(w, glyphs)
    w.keys("Escape")
    w.keys("y")
    w.wait_text(glyphs, "after the error")
    # The keys go back to the game window when it is given the focus again.
    w.click()
    # Nor does Space (the system's box would take it for its first button, Yes, and the N
    # after it would be typed at the program's question instead of ending it).
    open_box(w, glyphs)
    w.keys("space")
    w.keys("n")
    code = w.exit_code()
    check(code == 0, "No in the box ended the program with %d" % code)

    # Ctrl+Break ends the program, from a box as from the game.
    w.open([o.standin], glyphs=glyphs)
    w.wait_text(glyphs, "STAND-IN")
    w.type("k")
    w.wait_text(glyphs, "Command?")
    open_box(w, glyphs)
    w.keys("ctrl+Pause")
    code = w.exit_code()
    check(code == 0, "Ctrl+Break in the box ended the program with %d" % code)
    w.open([o.standin], glyphs=glyphs)
    w.wait_text(glyphs, "STAND-IN")
    w.keys("ctrl+Pause")
    code = w.exit_code()
    check(code == 0, "Ctrl+Break ended the program with %d" % code)


def locks_shown(w, glyphs):
    """The stand-in's answer to "locks"."""
    w.type("locks")
    w.keys("Return")

    def answered():
        rows = [r for r in w.screen(glyphs) if r]
        return rows[-2] if len(rows) >= 2 and rows[-1] == "Command?" else None

    return wait_for("the answer to locks", answered)


def open_box(w, glyphs):
    """The stand-in's error box, with the keyboard's focus."""
    w.type("error")
    w.keys("Return")
    box = wait_for("the error box", lambda: w.find("Unhandled Error #5"))
    wait_for("the error box shown", lambda: w.size(box))
    w.click(box)
    return box


class Console:
    """A wine program in a private tmux server's 80 x 25 pane."""

    def __init__(self, run):
        self.run = run
        self.socket = os.path.join(run.scratch, "tmux")
        self.exit_file = os.path.join(run.scratch, "exit")
        self.server = None

    def tmux(self, *args):
        return subprocess.run(["tmux", "-S", self.socket] + list(args), env=self.run.env,
                              stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                              timeout=60).stdout.decode("utf-8", "replace")

    def open(self, argv):
        global shown_now
        shown_now = self.screen
        if os.path.exists(self.exit_file):
            os.unlink(self.exit_file)
        command = " ".join("'%s'" % a for a in ["wine"] + argv)
        # wine returns as the program ends, and its console host gives the terminal back
        # right after: its modes are read once they are back (or after 10 s, when they never
        # come back).
        shell = ("stty -g > {f}.before; {c}; echo $? > {f}.tmp; "
                 "for i in $(seq 100); do [ \"$(stty -g)\" = \"$(cat {f}.before)\" ] && break; "
                 "sleep 0.1; done; stty -g > {f}.after; mv {f}.tmp {f}; exec sleep 600"
                 ).format(f=self.exit_file, c=command)
        if self.server is None:
            # -D: the server stays this driver's child, so that it dies with it.
            self.server = self.run.start(["tmux", "-S", self.socket, "-D", "-f", "/dev/null"],
                                         stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                         stderr=subprocess.DEVNULL)
            wait_for("the tmux server", lambda: os.path.exists(self.socket))
        else:
            self.tmux("kill-session", "-t", "game")
        wait_for("a tmux session", lambda: self.tmux(
            "new-session", "-d", "-s", "game", "-x", "80", "-y", "25", "bash", "--norc", "-c",
            shell) is not None and "game" in self.tmux("list-sessions"))

    def screen(self):
        return [r.rstrip() for r in self.tmux("capture-pane", "-p", "-t", "game").split("\n")][:25]

    def wait_text(self, text):
        return wait_for("%r in the console" % text,
                        lambda: any(text in r for r in self.screen()) and self.screen())

    def keys(self, *keys):
        self.tmux("send-keys", "-t", "game", *keys)

    def type(self, text):
        self.tmux("send-keys", "-t", "game", "-l", text)

    def cursor_visible(self):
        """Whether the cursor is shown, waiting a while for it as for the modes."""
        return wait_for("the cursor shown", lambda: self.tmux(
            "display-message", "-p", "-t", "game", "#{cursor_flag}").strip() == "1",
            patience=10)

    def exit_code(self):
        wait_for("the program's end", lambda: os.path.exists(self.exit_file))
        code = int(open(self.exit_file).read())
        with open(self.exit_file + ".before") as before, open(self.exit_file + ".after") as after:
            modes_kept = before.read() == after.read()
        return code, modes_kept


def console_game(run, o):
    """The game in the console: its title as the runner shows it, an answer typed, Ctrl+C ends
    it with 0 and the terminal's modes and cursor come back."""
    screens = runner_screens(run, o.runner, ["@keys x", "100", "2"])
    c = Console(run)
    c.open([o.game, "--terminal", "--no-sound"])
    wait_for("the title", lambda: c.screen() == (screens[1] + [""] * 25)[:25])
    c.type("x")
    c.wait_text(OXEN)
    c.type("100")
    c.keys("Enter")
    wait_for("the next question", lambda: c.screen()[:25] == (screens[3] + [""] * 25)[:25])
    c.keys("C-c")
    code, modes_kept = c.exit_code()
    check(code == 0, "Ctrl+C ended the game with %d" % code)
    check(modes_kept, "the terminal's modes were not given back")
    check(c.cursor_visible(), "the cursor was left hidden")


def console_standin(run, o):
    """The stand-in program in the console: keys with their scan codes, the error box drawn in
    the console and answered by the shared rules, and the console back after a box's No and
    after a critical error."""
    c = Console(run)
    c.open([o.standin, "--terminal"])
    c.wait_text("STAND-IN")
    c.type("k")
    c.wait_text("Command?")
    cases = [(["a"], "key 97"), (["Escape"], "key 27"), (["BSpace"], "key 8"),
             (["Up"], "key 0 72"), (["F1"], "key 0 59"), (["F12"], "key 0 134"),
             (["C-a"], "key 1"), (["M-x"], "key 0 45"), (["NPage"], "key 0 81"),
             (["DC"], "key 0 83"), (["BTab"], "key 0 15"), (["Tab"], "key 9")]
    for keys, shown in cases:
        c.type("key")
        c.keys("Enter")
        wait_for("the key question", lambda: [r for r in c.screen() if r][-1:] == ["Command? key"])
        c.keys(*keys)
        wait_for("%s for %s" % (shown, keys),
                 lambda: [r for r in c.screen() if r][-2:] == [shown, "Command?"])
    # Escape does not answer the Yes/No box (had it answered No, the program would end), Y
    # does, and the screen under it comes back.
    c.type("error")
    c.keys("Enter")
    c.wait_text("[ Yes (Y) ]")
    c.wait_text("Unhandled Error #5")
    c.keys("Escape")
    c.type("y")
    c.wait_text("after the error")
    check(not any("[ Yes (Y) ]" in r for r in c.screen()), "the box is still shown")
    # Nor does Space (had it answered Yes, the N would be typed at the program's question).
    c.type("error")
    c.keys("Enter")
    c.wait_text("[ Yes (Y) ]")
    c.keys("Space")
    c.type("n")
    code, modes_kept = c.exit_code()
    check(code == 0, "No in the box ended the program with %d" % code)
    check(modes_kept, "the terminal's modes were not given back")
    check(c.cursor_visible(), "the cursor was left hidden")

    # A critical error ends the process from its box at once, past the orderly shutdown: the
    # console still comes back.
    c.open([o.standin, "--terminal"])
    c.wait_text("STAND-IN")
    c.type("k")
    c.wait_text("Command?")
    c.type("critical")
    c.keys("Enter")
    c.wait_text("[ OK ]")
    c.keys("Enter")
    code, modes_kept = c.exit_code()
    check(code == 0, "the critical error's box ended the program with %d" % code)
    check(modes_kept, "the terminal's modes were not given back after a critical error")
    check(c.cursor_visible(), "the cursor was left hidden after a critical error")


def command_line(run, o):
    """The Windows program's command line: its version, and the options that are not Windows'
    (a window library's, plain text) refused in one line before anything starts."""
    def ran(*args):
        p = subprocess.run(["wine", o.game] + list(args), env=run.env, timeout=120,
                           stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                           preexec_fn=_die_with_parent)
        return p.returncode, p.stdout.decode(), p.stderr.decode()

    code, out, _ = ran("--version")
    check(code == 0 and out.startswith("road-of-the-risen "), "--version: %d %r" % (code, out))
    for args, wanted_code, said in ((["-display", ":0"], 2, "unknown option -display"),
                                    (["--bogus"], 2, "unknown option --bogus"),
                                    (["--plain"], 1, "no plain-text front end")):
        code, _, err = ran(*args)
        check(code == wanted_code and said in err and err.count("\n") == 1,
              "%s: exit %d, said %r" % (" ".join(args), code, err))


TESTS = {f.__name__: f for f in (window_game, window_standin, console_game, console_standin,
                                 command_line)}


def run_test(test, display_needed):
    """Runs test(run) in a Run of its own and says how it went; the exit code."""
    # A run stopped with SIGTERM still ends what it started; on SIGKILL (CTest's time limit) the
    # children's death signal does.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(2))
    run = Run(display_needed=display_needed)
    try:
        test(run)
    except Failure as e:
        print("FAILED:", e)
        return 1
    finally:
        run.end()
    print("passed")
    return 0


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("test", choices=sorted(TESTS))
    for name in ("game", "runner", "standin", "font"):
        parser.add_argument("--" + name, required=True)
    o = parser.parse_args()
    return run_test(lambda run: TESTS[o.test](run, o), display_needed=o.test.startswith("window"))


if __name__ == "__main__":
    sys.exit(main())

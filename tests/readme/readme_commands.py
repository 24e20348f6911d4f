#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Runs the commands the README and docs/ show, exactly as written, as a reader would copy them.

Every command in README.md or docs/*.md (a line of a code block, or an inline code span, that
starts with a program or script of ours or a build tool) must be run here, be run verbatim by
another test named in ELSEWHERE, or be a synopsis with placeholders. A documented command that
nothing runs fails this check, so a path that moves cannot break the documents silently again.

    tests/readme/readme_commands.py [--only SUBSTRING]

Run from anywhere; works in the repository it sits in. Ends every process it starts: a private
tmux server and a private Xvfb server, both stopped on the way out.
"""

import argparse
import os
import re
import shlex
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
README = ROOT / "README.md"
DOCS = ROOT / "docs"


def documented_text():
    """README.md and docs/*.md in one text: a command counts wherever it is documented."""
    pages = [README] + sorted(DOCS.glob("*.md"))
    return "\n\n".join(page.read_text() for page in pages)

# Programs whose name, with arguments, makes a code span a command a reader could run. A path
# to one of the repository's executable files makes one too, with or without arguments.
PROGRAMS = ("cmake", "dpkg-buildpackage", "apt", "sudo", "python3", "dpkg", "man", "road-of-the-risen",
            "risen-headless", "golden-check", "printf")

# Commands that another test runs verbatim: the test file must contain the command's text.
ELSEWHERE = {
    "./test": None,  # this very run
    "scripts/make-deb.sh": "test",
    "apt install ./road-of-the-risen_*.deb ./road-of-the-risen-x11_*.deb":
        "tests/packaging/deb_test.py",
    "scripts/make-windows.sh": "tests/windows/wine_stage.sh",
    "tests/windows/wine_stage.sh": "test",
    "apt install ./road-of-the-risen_*.deb": "tests/packaging/deb_test.py",
    "apt remove road-of-the-risen-x11": "tests/packaging/deb_test.py",
    "apt remove road-of-the-risen": "tests/packaging/deb_test.py",
    "dpkg-buildpackage -us -uc -b": "scripts/make-deb.sh",
    "tests/packaging/reproducible_test.sh": "test",
    "dpkg -r": "tests/packaging/deb_test.py",
    "dpkg -P": "tests/packaging/deb_test.py",
    "./play --browser": "tests/browser/page_tests.py",
}

# Commands checked through a shorter form of themselves: the full measurement takes minutes and
# its figures belong in the README, not in a pass or a fail.
SHORTER = {
    "scripts/measure-feel.sh": "scripts/measure-feel.sh --quick",
}

TITLE_TEXT = "Press any key when you're ready to go"
LIMIT = 600.0  # seconds for a build; generous for a loaded 2-core machine


def is_command(span):
    words = span.split()
    while words and re.fullmatch(r"[A-Z_]+=\S*", words[0]):
        words = words[1:]
    if not words:
        return False
    first = words[0]
    if first.startswith("build-release/bin/"):
        return True
    if "/" in first:
        path = ROOT / first
        return path.is_file() and os.access(path, os.X_OK)
    return first in PROGRAMS and len(words) > 1


def readme_commands(text):
    """The README's commands: code-block lines and inline code spans that are one."""
    found = []
    in_fence = False
    for line in text.splitlines():
        if line.startswith("```"):
            in_fence = not in_fence
            continue
        candidates = []
        if in_fence or line.startswith("    "):
            candidates.append(line.strip())
        candidates += re.findall(r"`([^`]+)`", line)
        for c in candidates:
            if is_command(c) and c not in found:
                found.append(c)
    return found


def is_synopsis(command):
    """A form with placeholders, not meant to be copied: [options], a|b, or NAME-like words."""
    return "[" in command or "|" in command or re.search(r"\b[A-Z]{3,}\b(?!=)", command)


class Failure(Exception):
    pass


def wait_for(what, predicate, limit=60.0):
    deadline = time.monotonic() + limit
    while time.monotonic() < deadline:
        value = predicate()
        if value:
            return value
        time.sleep(0.1)
    raise Failure(f"timed out after {limit:.0f} s waiting for {what}")


def run(command, *, env=None, cwd=ROOT, limit=LIMIT, expect_code=0):
    """Runs a README command through the shell, as a reader pastes it; returns its output."""
    result = subprocess.run(["bash", "-c", command], cwd=cwd, env=env, capture_output=True,
                            text=True, timeout=limit, stdin=subprocess.DEVNULL)
    if result.returncode != expect_code:
        raise Failure(f"`{command}` exited with {result.returncode} (expected {expect_code})\n"
                      f"--- stdout\n{result.stdout[-3000:]}\n--- stderr\n{result.stderr[-3000:]}")
    return result.stdout


def base_env(**extra):
    env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
    env["RISEN_TEST_PROCESS"] = "readme"
    env.update(extra)
    return env


class Tmux:
    """A private tmux server with one 80x25 pane running a command."""

    def __init__(self, command, env):
        self.socket = f"risen-readme-{os.getpid()}"
        self.status = Path(tempfile.mkdtemp()) / "status"
        wrapped = f"{command}; echo $? > {shlex.quote(str(self.status))}"
        self.env = env
        subprocess.run(["tmux", "-L", self.socket, "-f", "/dev/null", "new-session", "-d",
                        "-x", "80", "-y", "25", "-c", str(ROOT), "bash", "-c", wrapped],
                       env=env, check=True)

    def screen(self):
        out = subprocess.run(["tmux", "-L", self.socket, "capture-pane", "-p"],
                             capture_output=True, text=True, env=self.env)
        return out.stdout

    def keys(self, *keys):
        subprocess.run(["tmux", "-L", self.socket, "send-keys", *keys], env=self.env, check=True)

    def exit_code(self):
        return self.status.read_text().strip() if self.status.exists() else None

    def close(self):
        subprocess.run(["tmux", "-L", self.socket, "kill-server"], capture_output=True,
                       env=self.env)
        shutil.rmtree(self.status.parent, ignore_errors=True)


class Xvfb:
    """A private X server on a free display number."""

    def __init__(self):
        read, write = os.pipe()
        self.process = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write), "-screen", "0", "1920x1080x24", "-nolisten", "tcp"],
            pass_fds=(write,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
            env=base_env())
        os.close(write)
        with os.fdopen(read) as f:
            number = f.readline().strip()
        if not number:
            raise Failure("Xvfb did not start")
        self.display = f":{number}"

    def close(self):
        self.process.terminate()
        try:
            self.process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()


def game_in_terminal(command):
    """The game reaches its title in a terminal with no display, and Ctrl+C gives it back."""
    tmux = Tmux(command, base_env(TERM="xterm-256color"))
    try:
        wait_for(f"the title in the terminal from `{command}`", lambda: TITLE_TEXT in tmux.screen(),
                 limit=LIMIT)
        tmux.keys("C-c")
        wait_for(f"`{command}` to end after Ctrl+C", tmux.exit_code, limit=30)
    finally:
        tmux.close()


def window_of(display, pid):
    """The game's top-level window (class road-of-the-risen), as xwininfo sees it."""
    found = subprocess.run(["xdotool", "search", "--onlyvisible", "--class", "road-of-the-risen"],
                           capture_output=True, text=True, env=base_env(DISPLAY=display))
    ids = found.stdout.split()
    if not ids:
        return None
    info = subprocess.run(["xwininfo", "-id", ids[0]], capture_output=True, text=True,
                          env=base_env(DISPLAY=display)).stdout
    size = re.search(r"Width: (\d+).*?Height: (\d+)", info, re.S)
    return (int(size.group(1)), int(size.group(2))) if size else None


def game_in_window(command, size):
    """The game opens its window (of the given size) on a display and ends on SIGTERM."""
    xvfb = Xvfb()
    game = None
    try:
        game = subprocess.Popen(["bash", "-c", command], cwd=ROOT,
                                env=base_env(DISPLAY=xvfb.display), stdin=subprocess.DEVNULL,
                                stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                start_new_session=True)

        last = [None]

        # The window opens at one size and is then sized for the picture: wait for that.
        def sized():
            if game.poll() is not None:
                raise Failure(f"`{command}` ended with {game.returncode} before its window "
                              f"showed:\n{game.stdout.read().decode(errors='replace')}")
            last[0] = window_of(xvfb.display, game.pid)
            return last[0] == size

        try:
            wait_for(f"the window of `{command}` at {size[0]}x{size[1]}", sized, limit=LIMIT)
        except Failure as e:
            raise Failure(f"{e}; its window was last {last[0]}") from None
        os.killpg(game.pid, signal.SIGTERM)
        code = game.wait(timeout=30)
        if code != 0:
            raise Failure(f"`{command}` ended with {code} on SIGTERM, expected 0")
    finally:
        if game and game.poll() is None:
            os.killpg(game.pid, signal.SIGKILL)
            game.wait()
        xvfb.close()


def png_size(path):
    data = Path(path).read_bytes()
    if data[:8] != b"\x89PNG\r\n\x1a\n" or data[12:16] != b"IHDR":
        raise Failure(f"{path} is not a PNG file")
    return struct.unpack(">II", data[16:24])


def project_version():
    text = (ROOT / "CMakeLists.txt").read_text()
    return re.search(r"project\(\S+ VERSION (\S+)", text).group(1)


def short_game_script(text):
    """The example script the README prints after 'A short game that ends in the third turn'."""
    after = text.split("A short game that ends in the third turn", 1)[1]
    lines = after.splitlines()
    start = next(i for i, l in enumerate(lines) if l.startswith("    "))
    block = []
    for line in lines[start:]:
        if not line.startswith("    "):
            break
        block.append(line[4:])
    return "\n".join(block) + "\n"


def check_headless(command, text):
    """The runner command from the README, with the README's short game saved as it says."""
    with tempfile.TemporaryDirectory() as folder:
        (Path(folder) / "build-release").symlink_to(ROOT / "build-release")
        (Path(folder) / "short-game.txt").write_text(short_game_script(text))
        out = run(command, cwd=folder, limit=60)
    for expected in ("You run out of food and starve to death.", "=== exit 0"):
        if expected not in out:
            raise Failure(f"`{command}` did not show {expected!r}; its transcript ends:\n"
                          f"{out[-1500:]}")


def plain_at_title(command):
    """Plain text with nothing to read: the title is written and the end of input ends it."""
    out = run(command, env=base_env(), limit=LIMIT)
    if TITLE_TEXT not in out:
        raise Failure(f"`{command}` did not write the title:\n{out[-1500:]}")


def check_plain_session(command, text):
    """The example session: the lines the README shows after the command are what it writes."""
    after = text.split(command, 1)[1].split("```", 2)
    shown = [line.rstrip() for line in after[1].strip("\n").splitlines()]
    out = run(f"PATH={ROOT}/build-release/bin:$PATH; {command}", env=base_env(), limit=60)
    written = [line.rstrip() for line in out.splitlines()]
    if written != shown:
        raise Failure(f"`{command}` wrote:\n" + "\n".join(written))


def check_install(command):
    with tempfile.TemporaryDirectory() as home:
        run(command, env=base_env(HOME=home))
        program = Path(home) / ".local/bin/road-of-the-risen"
        entry = Path(home) / ".local/share/applications/road-of-the-risen.desktop"
        for f in (program, entry):
            if not f.exists():
                raise Failure(f"`{command}` did not install {f}")
        out = subprocess.run([str(program), "--version"], capture_output=True, text=True,
                             timeout=30).stdout
        if out.strip() != f"road-of-the-risen {project_version()}":
            raise Failure(f"the installed program says {out!r} to --version")
        # The runner's manual page and completion come with the runner alone (./play builds
        # only the game).
        runner_built = (ROOT / "build-release/bin/risen-headless").exists()
        for f in (Path(home) / ".local/share/man/man6/risen-headless.6.gz",
                  Path(home) / ".local/share/bash-completion/completions/risen-headless"):
            if f.exists() != runner_built:
                raise Failure(f"`{command}` {'did not install' if runner_built else 'installed'} "
                              f"{f}, and the build {'has' if runner_built else 'has no'} runner")


def check_screenshot(command):
    with tempfile.TemporaryDirectory() as folder:
        picture = Path(folder) / "screenshot.png"
        run(command, env=base_env(RISEN_SCREENSHOT=str(picture)))
        if png_size(picture) != (640, 400):
            raise Failure(f"`{command}` wrote a {png_size(picture)} picture, expected 640x400")


def check_icons(command):
    """The icon script, run in a copy of what it reads, makes the icons that are checked in."""
    with tempfile.TemporaryDirectory() as folder:
        for part in ("packaging", "screen"):
            shutil.copytree(ROOT / part, Path(folder) / part)
        shutil.rmtree(Path(folder) / "packaging/icons")
        run(command, cwd=folder)
        made_files = sorted(p for p in (Path(folder) / "packaging/icons").rglob("*") if p.is_file())
        for made in made_files + [Path(folder) / "frontends/window/window_icon.cpp"]:
            kept = ROOT / made.relative_to(folder)
            if not kept.exists() or kept.read_bytes() != made.read_bytes():
                raise Failure(f"`{command}` makes {made.relative_to(folder)} unlike the one "
                              f"checked in: run it and commit the icons")


def check_fonts(command):
    """The font script, run in a copy of the screen folder, makes the tables that are checked in."""
    with tempfile.TemporaryDirectory() as folder:
        shutil.copytree(ROOT / "screen", Path(folder) / "screen")
        run(command, cwd=folder)
        for made in sorted((Path(folder) / "screen").glob("font_*")):
            kept = ROOT / made.relative_to(folder)
            if not kept.exists() or kept.read_bytes() != made.read_bytes():
                raise Failure(f"`{command}` makes {made.relative_to(folder)} unlike the one "
                              f"checked in: run it and commit the tables")


def check_measure_feel(command):
    out = run(command, env=base_env())
    for heading in ("latency", "CPU", "memory beyond", "restarts"):
        if heading not in out:
            raise Failure(f"`{command}` printed no {heading!r} figures:\n{out[-2000:]}")


def checks(text):
    """Each command this script runs, with what it proves."""
    version = f"road-of-the-risen {project_version()}\n"

    def play_version(c):
        out = run(c, env=base_env(), limit=LIMIT)
        if out != version:
            raise Failure(f"`{c}` printed {out!r}, expected {version!r}")

    return {
        # ./play first: it makes build-release, which the commands after it use.
        "./play --version": play_version,
        "./play": game_in_terminal,
        "./play --terminal --no-sound": game_in_terminal,
        "./play --plain": plain_at_title,
        "road-of-the-risen --plain":
            lambda c: plain_at_title(f"PATH={ROOT}/build-release/bin:$PATH {c}"),
        "printf 'x\\n250\\n70\\n30\\n40\\n20\\n2\\n' | road-of-the-risen --plain --no-sound | tail -n 13":
            lambda c: check_plain_session(c, text),
        # The installed name, found on the PATH as after an install.
        "road-of-the-risen --terminal":
            lambda c: game_in_terminal(f"PATH={ROOT}/build-release/bin:$PATH {c}"),
        "./play --no-sound": lambda c: game_in_window(c, (640, 400)),
        "ALSOFT_DRIVERS=null ./play": lambda c: game_in_window(c, (640, 400)),
        "./play --scale 2": lambda c: game_in_window(f"ALSOFT_DRIVERS=null {c}", (1280, 800)),
        "cmake --install build-release --prefix ~/.local        # or /usr/local with sudo":
            lambda c: check_install(c.split("#")[0].strip()),
        "cmake --build build-release --target risen-headless": lambda c: run(c, env=base_env()),
        "build-release/bin/risen-headless --title-polls 1 short-game.txt":
            lambda c: check_headless(c, text),
        "scripts/make-screenshot.sh": check_screenshot,
        "packaging/make_icons.py": check_icons,
        "screen/gen_fonts.py": check_fonts,
        "scripts/measure-feel.sh --quick": check_measure_feel,
    }


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--only", help="run only the commands containing this text")
    args = parser.parse_args()

    text = documented_text()
    shown = readme_commands(text)
    table = checks(text)
    problems = []

    for command in shown:
        if command in table or is_synopsis(command) or SHORTER.get(command) in table:
            continue
        bare = command.split("  #")[0].strip()  # a trailing comment is for the reader
        if bare in ELSEWHERE:
            test = ELSEWHERE[bare]
            if test and bare not in (ROOT / test).read_text():
                problems.append(f"README command `{command}` is not in {test}, which should run it")
            continue
        problems.append(f"README command `{command}` is run by no test: add it to "
                        f"tests/readme/readme_commands.py")
    for command in table:
        if command not in shown:
            problems.append(f"`{command}` is checked here but the README no longer shows it")

    for command, check in table.items():
        if args.only and args.only not in command:
            continue
        started = time.monotonic()
        try:
            check(command)
            print(f"ok    {command}  ({time.monotonic() - started:.0f} s)", flush=True)
        except (Failure, subprocess.TimeoutExpired) as e:
            print(f"FAIL  {command}", flush=True)
            problems.append(str(e))

    for p in problems:
        print(f"README: {p}", file=sys.stderr)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())

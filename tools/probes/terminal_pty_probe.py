#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Measures the terminal front end on a bare pty (no terminal emulator in between): bytes written
per typed digit at a prompt, key to first byte of the echo (p50/p95), CPU while it waits, and the
bytes of a whole scripted game.

    tools/probes/terminal_pty_probe.py build/normal/main/road-of-the-risen \
        [--keys 100] [--idle 10] [--game tests/game/golden/doctor.script ...]
        [--term xterm-256color screen tmux-256color ansi]

With --term, each game is played under each terminal type and only the bytes are reported.
"""
import argparse
import fcntl
import os
import pty
import select
import signal
import statistics
import struct
import termios
import time


class Game:
    def __init__(self, program, term="xterm-256color", first_key=None):
        self.pid, self.fd = pty.fork()
        if self.pid == 0:
            if first_key:
                # The first key waits in the terminal before the game starts, as the headless
                # runner's --title-polls 0 has it.
                select.select([0], [], [])
            fcntl.ioctl(0, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
            env = dict(os.environ, TERM=term, LANG="C.UTF-8", LC_ALL="C.UTF-8",
                       ALSOFT_DRIVERS="null")
            for name in ("LINES", "COLUMNS", "NO_COLOR", "ESCDELAY"):
                env.pop(name, None)
            os.execve(program, [program, "--terminal", "--no-sound"], env)
        self.output = bytearray()
        if first_key:
            os.write(self.fd, first_key)

    def read_until_quiet(self, quiet=0.3, limit=30.0):
        """Reads until nothing came for `quiet` seconds; the bytes read."""
        got = bytearray()
        end = time.monotonic() + limit
        while time.monotonic() < end:
            ready, _, _ = select.select([self.fd], [], [], quiet)
            if not ready:
                break
            try:
                chunk = os.read(self.fd, 65536)
            except OSError:
                break
            if not chunk:
                break
            got += chunk
        self.output += got
        return bytes(got)

    def key_to_first_byte(self, data, limit=5.0):
        """Writes the bytes; milliseconds until the first byte comes back."""
        start = time.monotonic()
        os.write(self.fd, data)
        ready, _, _ = select.select([self.fd], [], [], limit)
        took = (time.monotonic() - start) * 1000
        return took if ready else None

    def cpu_seconds(self):
        with open(f"/proc/{self.pid}/stat") as f:
            fields = f.read().rsplit(")", 1)[1].split()
        return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")

    def end(self):
        try:
            os.kill(self.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
        os.waitpid(self.pid, 0)
        os.close(self.fd)


def at_prompt(program, args):
    g = Game(program)
    try:
        g.read_until_quiet(1.0)
        os.write(g.fd, b"x")
        g.read_until_quiet(1.0)
        times, written = [], []
        for i in range(args.keys):
            key = b"5" if i % 2 == 0 else b"\x7f"
            took = g.key_to_first_byte(key)
            got = g.read_until_quiet(0.15)
            if took is not None:
                times.append(took)
            if key == b"5":
                written.append(len(got))
        before_cpu = g.cpu_seconds()
        start = time.monotonic()
        idle = g.read_until_quiet(args.idle + 1, limit=args.idle)
        elapsed = time.monotonic() - start
        cpu = (g.cpu_seconds() - before_cpu) / elapsed * 100
        times.sort()
        p95 = times[min(len(times) - 1, int(len(times) * 0.95))]
        print(f"bytes per typed digit: median {statistics.median(written):.0f}, "
              f"min {min(written)}, max {max(written)}")
        print(f"key to first byte over {len(times)} keys: p50 {statistics.median(times):.1f} ms, "
              f"p95 {p95:.1f} ms, max {times[-1]:.1f} ms")
        print(f"CPU at the prompt over {elapsed:.0f} s: {cpu:.2f} % of one core, "
              f"{len(idle)} bytes written")
    finally:
        g.end()


def whole_game(program, script, term="xterm-256color"):
    lines = open(script).read().splitlines()
    g = Game(program, term=term, first_key=b"x")
    try:
        g.read_until_quiet(1.0)
        answers = 1
        for line in lines[1:]:
            data = line[6:].encode() if line.startswith("@keys ") else line.encode() + b"\r"
            os.write(g.fd, data)
            g.read_until_quiet(0.4)
            answers += 1
        print(f"whole game ({os.path.basename(script)}, {answers} answers, TERM={term}): "
              f"{len(g.output)} bytes written")
    finally:
        g.end()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("program")
    parser.add_argument("--keys", type=int, default=100)
    parser.add_argument("--idle", type=float, default=10.0)
    parser.add_argument("--game", nargs="*", default=[])
    parser.add_argument("--term", nargs="*")
    args = parser.parse_args()
    program = os.path.abspath(args.program)
    if not args.term:
        at_prompt(program, args)
    for script in args.game:
        for term in args.term or ["xterm-256color"]:
            whole_game(program, script, term)


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Takes the X server away from under the game many times and counts how the game ended: the
one-line message and exit code 1 is the expected end; anything else (a signal such as SIGPIPE,
another code, no message, no end at all) is counted and shown.

    tools/probes/display_loss.py build/normal/main/road-of-the-risen [--losses 300] [--jobs 2]
                                 [--freeze]

Each loss starts a private Xvfb, the game on it, waits for the window, lets it run for a random
moment (some losses land while it draws, some while it waits), then kills the server with
SIGKILL, as a crash of the display would. Runs --jobs losses side by side, which is also the
load the game runs under.
"""
import argparse
import collections
import concurrent.futures
import os
import random
import signal
import subprocess
import tempfile
import time

MESSAGE = "the connection to the display was lost"


def start_server():
    read_end, write_end = os.pipe()
    server = subprocess.Popen(
        ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1024x768x24", "-nolisten", "tcp",
         "-noreset"], pass_fds=(write_end,), stderr=subprocess.DEVNULL,
        env=dict(os.environ, RISEN_PROBE="display-loss"))
    os.close(write_end)
    number = b""
    with os.fdopen(read_end, "rb") as f:
        number = f.readline().strip()
    if not number:
        server.kill()
        server.wait()
        raise RuntimeError("Xvfb did not start")
    return server, ":" + number.decode()


def window_shown(display, limit=30.0):
    until = time.monotonic() + limit
    while time.monotonic() < until:
        found = subprocess.run(["xdotool", "search", "--name", "^Untitled$"],
                               env=dict(os.environ, DISPLAY=display), capture_output=True)
        if found.returncode == 0 and found.stdout.strip():
            return True
        time.sleep(0.05)
    return False


def one_loss(program, seed, freeze):
    rng = random.Random(seed)
    server, display = start_server()
    with tempfile.TemporaryFile() as err:
        game = subprocess.Popen([program, "--no-sound"], stdin=subprocess.DEVNULL,
                                stdout=subprocess.DEVNULL, stderr=err,
                                env=dict(os.environ, DISPLAY=display, RISEN_PROBE="display-loss"))
        try:
            if not window_shown(display):
                return "no window", ""
            # Keys make the game draw: typed while the server goes, so that the loss comes in
            # the middle of drawing as often as not (a write to the dead connection).
            typist = subprocess.Popen(
                ["xdotool", "search", "--name", "^Untitled$", "key", "--delay", "2", "x",
                 "Return", *["1", "BackSpace"] * 200], env=dict(os.environ, DISPLAY=display),
                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            time.sleep(rng.uniform(0.05, 0.5))
            # Every other loss comes while the game is stopped: its threads then all wake to
            # a dead connection at once, and the first to touch it may be one that writes.
            frozen = freeze and seed % 2 == 0
            if frozen:
                game.send_signal(signal.SIGSTOP)
            server.kill()
            server.wait()
            if frozen:
                game.send_signal(signal.SIGCONT)
            typist.kill()
            typist.wait()
            try:
                code = game.wait(timeout=30)
            except subprocess.TimeoutExpired:
                return "still running after 30 s", ""
        finally:
            if game.poll() is None:
                game.kill()
                game.wait()
            if server.poll() is None:
                server.kill()
                server.wait()
        err.seek(0)
        text = err.read().decode(errors="replace")
    if code < 0:
        return f"signal {signal.Signals(-code).name} (exit {128 - code})", text
    if code == 1 and MESSAGE in text:
        return "exit 1 with the message", ""
    return f"exit {code}" + ("" if MESSAGE in text else " without the message"), text


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("program")
    parser.add_argument("--losses", type=int, default=300)
    parser.add_argument("--jobs", type=int, default=2)
    parser.add_argument("--freeze", action="store_true",
                        help="stop the game while every other loss happens")
    args = parser.parse_args()
    program = os.path.abspath(args.program)
    outcomes = collections.Counter()
    samples = {}
    with concurrent.futures.ThreadPoolExecutor(args.jobs) as pool:
        for outcome, text in pool.map(lambda i: one_loss(program, i, args.freeze),
                                  range(args.losses)):
            outcomes[outcome] += 1
            if text and outcome not in samples:
                samples[outcome] = text
    print(f"{args.losses} display losses, load average {os.getloadavg()[0]:.1f}:")
    for outcome, count in outcomes.most_common():
        print(f"  {count:4d}  {outcome}")
    for outcome, text in samples.items():
        print(f"--- standard error of one '{outcome}':\n{text.strip()[:2000]}")
    return 0 if set(outcomes) == {"exit 1 with the message"} else 1


if __name__ == "__main__":
    raise SystemExit(main())

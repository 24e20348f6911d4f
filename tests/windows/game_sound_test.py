#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""The game's sound on Windows, under wine: played in the console (a private tmux server) up to
the start of the trip, its fanfare goes out through waveOut to wine's ALSA output, which writes
it to a file; the six tones are found there, in order, at their pitches. And where there is no
sound device at all, the game says how to play without sound and ends with 111.

    game_sound_test.py GAME.exe
"""

import os
import struct
import subprocess
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "win32"))
from wine_e2e import Console, Failure, OXEN, run_test, wait_for  # noqa: E402

RATE = 44100
# The fanfare: 220 Hz and its fourth, fifth, sixth, fifth and sixth, for so many ticks of
# 1/18.2 s.
FANFARE = [(220 * f, ticks) for f, ticks in
           ((1, 3), (1.333, 3), (1.584, 3), (1.885, 5), (1.584, 2), (1.885, 10))]
# The answers that buy the outfit and give the shooting rank; the trip starts after them.
ANSWERS = ["250", "70", "30", "40", "20", "2"]


def left_channel(path):
    data = open(path, "rb").read() if os.path.exists(path) else b""
    samples = struct.unpack("<%dh" % (len(data) // 2), data[: len(data) // 2 * 2])
    return samples[0::2]


def tone_runs(x):
    """Runs of one period, from the rising zero crossings (as the OpenAL test reads its own)."""
    rises = [i - 1 + -x[i - 1] / (x[i] - x[i - 1]) for i in range(1, len(x))
             if x[i] > 0 and x[i - 1] <= 0]
    runs = []  # [start, end, periods]
    for a, b in zip(rises, rises[1:]):
        period = b - a
        if runs and abs(period - (runs[-1][1] - runs[-1][0]) / runs[-1][2]) < 0.03 * period:
            runs[-1][1] = b
            runs[-1][2] += 1
        else:
            runs.append([a, b, 1])
    # A run of a few periods is where one tone meets the next. The sink takes samples faster
    # than they are played, so the sound system fills in silence when the stream runs dry: one
    # tone on both sides of such a gap is one tone.
    tones = []
    for s, e, n in (r for r in runs if r[2] >= 10):
        period = (e - s) / n
        if tones and abs(period - (tones[-1][1] - tones[-1][0]) / tones[-1][2]) < 0.03 * period:
            tones[-1] = (tones[-1][0], e, tones[-1][2] + n)
        else:
            tones.append((s, e, n))
    return tones


def fanfare_heard(path):
    """The tones once the last one has played out."""
    runs = tone_runs(left_channel(path))
    if len(runs) < len(FANFARE):
        return None
    last_frequency, last_ticks = FANFARE[-1]
    return runs if runs[-1][2] >= 0.9 * last_ticks / 18.2 * last_frequency else None


def fanfare_played(run, game):
    """Without a sound device the game ends with 111; with one, its fanfare is heard."""
    capture = os.path.join(run.scratch, "capture.raw")
    conf = os.path.join(run.scratch, "alsa.conf")
    with open(conf, "w") as f:
        f.write('</usr/share/alsa/alsa.conf>\n'
                'pcm.!default { type file slave.pcm "null" file "%s" format "raw" }\n'
                % capture)

    # No sound device: an ALSA with no output at all.
    none = os.path.join(run.scratch, "none.conf")
    open(none, "w").close()
    env = dict(run.env, ALSA_CONFIG_PATH=none)
    ended = subprocess.run(["wine", game], env=env, capture_output=True, timeout=120)
    said = ended.stderr.decode(errors="replace")
    if ended.returncode != 111 or "road-of-the-risen --no-sound" not in said:
        raise Failure("without a sound device the game ended with %d, saying %r"
                      % (ended.returncode, said[-500:]))
    if "ALSOFT" in said:
        raise Failure("the game names OpenAL's variable on Windows: %r" % said)

    run.env["ALSA_CONFIG_PATH"] = conf
    c = Console(run)
    c.open([game, "--terminal"])
    c.wait_text("Press any key")
    c.type("x")
    c.wait_text(OXEN)
    for answer in ANSWERS:
        c.type(answer)
        c.keys("Enter")
    c.wait_text("Your trip is about to begin")
    runs = wait_for("the fanfare in the capture", lambda: fanfare_heard(capture))
    if len(runs) != len(FANFARE):
        raise Failure("%d tones in the capture, not %d" % (len(runs), len(FANFARE)))
    for k, ((wanted, ticks), (start, end, periods)) in enumerate(zip(FANFARE, runs)):
        heard = periods * RATE / (end - start)
        nominal = ticks / 18.2 * wanted
        print("tone %d: %.2f Hz (wanted %.2f), %d periods (nominal %.0f)"
              % (k + 1, heard, wanted, periods, nominal))
        if abs(heard - wanted) > 1.0:
            raise Failure("tone %d was %.2f Hz, not %.2f" % (k + 1, heard, wanted))
        if not 0.9 * nominal <= periods <= nominal + 2:
            raise Failure("tone %d lasted %d periods, not about %.0f"
                          % (k + 1, periods, nominal))
    c.keys("C-c")
    code, _ = c.exit_code()
    if code != 0:
        raise Failure("Ctrl+C ended the game with %d" % code)


def main():
    return run_test(lambda run: fanfare_played(run, sys.argv[1]), display_needed=False)


if __name__ == "__main__":
    sys.exit(main())

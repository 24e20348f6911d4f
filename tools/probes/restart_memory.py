#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Memory over many restarts: the real game in the headless runner plays a short game to its
end (starvation in the third turn), answers Y to "Would you like to play again", and does so
GAMES times before answering N. The runner's resident memory is read from /proc each time the
title screen comes back; memory counts as flat when the last game's figure lies within 5 % of
the tenth's (the first games still warm the heap up).

    restart_memory.py --runner PATH/risen-headless [--games 1000]

The game is the same every time: the runner delivers the title key after one empty read of the
key queue (--title-polls 1, as it does on every restart), so the seed, and with it every event,
repeats. The script checks that every game ended where expected.
"""

import argparse
import os
import subprocess
import sys
import tempfile
import time

# Title key, outfit (oxen, food, ammunition, clothes, medicine), rank, then the turns: continue,
# eat poorly, ignore the band of the dead; push on, eat poorly; continue -> starvation.
ONE_GAME = ["", "100", "14", "2", "25", "5", "5", "2", "1", "3", "3", "1", "2"]
TITLE = "Press any key when you're ready to go"
ENDING = "You run out of food and starve to death."


def memory_kb(pid):
    figures = {}
    try:
        for line in open("/proc/%d/status" % pid):
            key, _, value = line.partition(":")
            if key in ("VmRSS", "VmHWM", "RssAnon"):
                figures[key] = int(value.split()[0])
    except OSError:
        pass
    return figures


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--runner", required=True)
    parser.add_argument("--games", type=int, default=1000)
    args = parser.parse_args()

    lines = []
    for game in range(args.games):
        lines += ONE_GAME + (["Y"] if game + 1 < args.games else ["N", ""])
    with tempfile.NamedTemporaryFile("w", suffix=".script", delete=False) as script:
        script.write("\n".join(lines) + "\n")
    try:
        start = time.monotonic()
        run = subprocess.Popen([args.runner, "--title-polls", "1", script.name],
                               stdout=subprocess.PIPE, text=True, encoding="latin-1")
        samples, endings, tail = [], 0, []
        for line in run.stdout:
            line = line.rstrip("\n")
            if line.strip() == TITLE:
                samples.append(memory_kb(run.pid))
            elif line == ENDING:
                endings += 1
            tail = (tail + [line])[-5:]
        code = run.wait()
        seconds = time.monotonic() - start
    finally:
        os.unlink(script.name)

    # Every ending is shown in the transcript a few times (once per screen it stays on), so the
    # count of games is taken from the titles; the endings only have to be there.
    finished = code == 0 and any("Press any key to continue" in t for t in tail)
    if len(samples) != args.games or not finished or endings < args.games:
        print("the run went off its script: %d titles, %d ending lines, exit %d; last lines:\n%s"
              % (len(samples), endings, code, "\n".join(tail)))
        return 1

    rss = [s.get("VmRSS", 0) for s in samples]
    anon = [s.get("RssAnon", 0) for s in samples]
    reference = min(9, len(rss) - 1)
    print("memory over %d restarts in the headless runner (%.1f s, %.1f ms a game)"
          % (args.games, seconds, 1000 * seconds / args.games))
    for n in sorted({1, 10, 100, args.games // 2, args.games}):
        if 1 <= n <= len(rss):
            print("  game %5d: Rss %6d kB  (anonymous %6d kB)" % (n, rss[n - 1], anon[n - 1]))
    later = rss[reference:]
    growth = 100.0 * (rss[-1] - rss[reference]) / rss[reference]
    print("  from game %d on: min %d kB, max %d kB; last against game %d: %+.2f %%"
          % (reference + 1, min(later), max(later), reference + 1, growth))
    print("  peak (VmHWM): %d kB" % samples[-1].get("VmHWM", 0))
    print("  flat within 5 %%: %s" % ("yes" if max(later) <= 1.05 * rss[reference] else "NO"))
    return 0


if __name__ == "__main__":
    sys.exit(main())

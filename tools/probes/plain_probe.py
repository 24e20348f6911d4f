#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Measures --plain on input a pipe gives it: N MB without a line end (time, peak memory) and one
long answer at the oxen question (time to the game's end).

    tools/probes/plain_probe.py build/normal/bin/road-of-the-risen [--mb 4 16 32 64]
        [--answer 0 1000 10000]
"""
import argparse
import os
import resource
import subprocess
import tempfile
import time


def run(program, data, repeat=1):
    """Feeds data (repeat times) then the end of input; (seconds to the exit, peak resident MB,
    exit code). The data is kept small here: a child's peak counts this process's size."""
    with tempfile.TemporaryFile() as feed:
        for _ in range(repeat):
            feed.write(data)
        feed.seek(0)
        env = dict(os.environ, ALSOFT_DRIVERS="null")
        start = time.monotonic()
        child = subprocess.Popen([program, "--plain", "--no-sound"], stdin=feed,
                                 stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, env=env)
        _, status, usage = os.wait4(child.pid, 0)
        took = time.monotonic() - start
        child.returncode = os.waitstatus_to_exitcode(status)
        return took, usage.ru_maxrss / 1024, child.returncode


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("program")
    parser.add_argument("--mb", type=int, nargs="*", default=[4, 16, 32, 64])
    parser.add_argument("--answer", type=int, nargs="*", default=[0, 1000, 10000])
    args = parser.parse_args()
    program = os.path.abspath(args.program)
    took, peak, code = run(program, b"")
    print(f"no input at all: {took:.2f} s, peak {peak:.1f} MB, exit {code}")
    for mb in args.mb:
        took, peak, code = run(program, b"a" * (1 << 20), mb)
        print(f"{mb} MB without a line end: {took:.2f} s, peak {peak:.1f} MB, exit {code}")
    for n in args.answer:
        took, peak, code = run(program, b"x\n" + b"5" * n + b"\n")
        print(f"a {n}-character answer at the oxen question: {took:.2f} s to the end, "
              f"peak {peak:.1f} MB, exit {code}")


if __name__ == "__main__":
    main()

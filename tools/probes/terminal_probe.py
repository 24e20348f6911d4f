#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Measures the terminal front end in tmux at a prompt: bytes the game writes to the terminal
per typed character, key to screen latency (send-keys until capture-pane shows the change) and
CPU while it waits.

    tools/probes/terminal_probe.py build/normal/bin/road-of-the-risen [--keys 100] [--idle 10]
"""
import argparse
import os
import statistics
import subprocess
import tempfile
import time


class Tmux:
    def __init__(self, socket):
        self.socket = socket

    def __call__(self, *args, check=True):
        return subprocess.run(["tmux", "-u", "-L", self.socket, "-f", "/dev/null", *args],
                              check=check, capture_output=True, text=True).stdout

    def screen(self):
        return self("capture-pane", "-p")

    def wait(self, test, limit=30.0):
        until = time.monotonic() + limit
        while time.monotonic() < until:
            text = self.screen()
            if test(text):
                return text
        raise TimeoutError("the screen never showed what was expected:\n" + self.screen())


def cpu_seconds(pid):
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("program")
    parser.add_argument("--keys", type=int, default=100)
    parser.add_argument("--idle", type=float, default=10.0)
    args = parser.parse_args()

    folder = tempfile.mkdtemp(prefix="risen-probe-")
    output = os.path.join(folder, "output")
    t = Tmux(f"risen-probe-{os.getpid()}")
    try:
        t("new-session", "-d", "-x", "80", "-y", "25", "-e", "LANG=C.UTF-8", "-e",
          "ALSOFT_DRIVERS=null", "-e", "TERM=screen-256color",
          os.path.abspath(args.program) + " --terminal")
        # Everything the program writes to the terminal, from here on.
        t("pipe-pane", "-o", f"cat >> {output}")
        pid = int(t("display-message", "-p", "#{pane_pid}").strip())
        t.wait(lambda s: "ready to go" in s)
        t("send-keys", "x")
        prompt = "How much do you want to pay for a team of oxen?"
        t.wait(lambda s: prompt in s)
        time.sleep(0.5)

        written, latencies = [], []
        for i in range(args.keys):
            key, shown = ("5", prompt + " 5") if i % 2 == 0 else ("BSpace", prompt)
            before = os.path.getsize(output)
            start = time.monotonic()
            t("send-keys", key)
            t.wait(lambda s: any(line.rstrip() == shown for line in s.splitlines()))
            latencies.append((time.monotonic() - start) * 1000)
            # Whatever else the key caused arrives within a few compose steps.
            time.sleep(0.15)
            if key == "5":
                written.append(os.path.getsize(output) - before)

        before_cpu, before_bytes = cpu_seconds(pid), os.path.getsize(output)
        start = time.monotonic()
        time.sleep(args.idle)
        elapsed = time.monotonic() - start
        idle_cpu = (cpu_seconds(pid) - before_cpu) / elapsed * 100
        idle_bytes = os.path.getsize(output) - before_bytes

        latencies.sort()
        p95 = latencies[min(len(latencies) - 1, int(len(latencies) * 0.95))]
        print(f"bytes per typed character: median {statistics.median(written):.0f}, "
              f"max {max(written)} (target < 64)")
        print(f"key to screen latency over {len(latencies)} keys: p50 "
              f"{statistics.median(latencies):.1f} ms, p95 {p95:.1f} ms, max {latencies[-1]:.1f} ms"
              " (target p50 < 25 ms; includes tmux's own send and capture)")
        print(f"CPU at the prompt over {elapsed:.0f} s: {idle_cpu:.2f} % of one core, "
              f"{idle_bytes} bytes written")
        t("send-keys", "C-c")
    finally:
        t("kill-server", check=False)
        subprocess.run(["rm", "-rf", folder])


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Kills test programs mid-way, as CTest's time limit does (SIGKILL to the test alone, nothing
cleaned up), and checks that nothing they started outlives them: no Xvfb or tmux server, no
game.

    killed_tests_leave_nothing.py NAME=PROCESS,...=TEST_PROGRAM ...

For each test program: it runs until the servers named (process names: Xvfb, tmux, the game)
are all running under it, is killed, and every process under it then must be gone within a
generous limit.
"""
import os
import signal
import subprocess
import sys
import time

PATIENCE = 60.0  # seconds, for a busy machine


def processes():
    """{pid: (parent pid, name, command line)} of every live process (zombies left out)."""
    found = {}
    for entry in os.listdir('/proc'):
        if not entry.isdigit():
            continue
        try:
            with open('/proc/%s/stat' % entry) as f:
                stat = f.read()
            with open('/proc/%s/cmdline' % entry, 'rb') as f:
                command = f.read().replace(b'\0', b' ').decode(errors='replace').strip()
        except OSError:
            continue
        name = stat[stat.index('(') + 1:stat.rindex(')')]
        fields = stat[stat.rindex(')') + 2:].split()
        if fields[0] == 'Z':
            continue
        found[int(entry)] = (int(fields[1]), name, command)
    return found


def under(pid, table):
    """The processes descended from pid."""
    children = {}
    for p, (parent, _, _) in table.items():
        children.setdefault(parent, []).append(p)
    out, todo = set(), [pid]
    while todo:
        for child in children.get(todo.pop(), []):
            if child not in out:
                out.add(child)
                todo.append(child)
    return out


def check(name, servers, argv):
    """The problems found, or None when the program ran through before it could be killed."""
    test = subprocess.Popen(argv, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                            start_new_session=True)
    seen = set()
    try:
        deadline = time.monotonic() + PATIENCE
        running_since = None
        while True:
            table = processes()
            mine = under(test.pid, table)
            names = [table[p][1] + ' ' + table[p][2] for p in mine]
            if not all(any(server in n for n in names) for server in servers):
                running_since = None
            elif running_since is None:
                running_since = time.monotonic()
            elif time.monotonic() - running_since > 0.3:
                # Past their start: a server killed while starting up may end by itself.
                break
            if test.poll() is not None:
                # It ran through between two looks (a busy machine looks slowly): no kill was
                # tried, so it is tried again.
                return None
            if time.monotonic() > deadline:
                return ['%s: never had %s running under it at once (a server that leaves its parent escapes the test)' % (name, ', '.join(servers))]
            time.sleep(0.01)
        seen = mine
        os.kill(test.pid, signal.SIGKILL)
        test.wait()
        # Their own children may start a moment later: those of the killed test count too.
        deadline = time.monotonic() + PATIENCE
        while True:
            table = processes()
            left = [p for p in seen if p in table]
            if not left or time.monotonic() > deadline:
                break
            time.sleep(0.05)
        return ['%s: still alive after the test was killed: %d %s' % (name, p, table[p][2])
                for p in left]
    finally:
        if test.poll() is None:
            test.kill()
            test.wait()
        # Whatever is left is ended here, so that this check leaves nothing behind either.
        for p in seen:
            try:
                os.kill(p, signal.SIGKILL)
            except ProcessLookupError:
                pass


def main():
    problems = []
    for case in sys.argv[1:]:
        name, servers, program = case.split('=', 2)
        for _ in range(5):
            result = check(name, servers.split(','), [program])
            if result is not None:
                break
        else:
            result = ['%s: ran through five times before %s were all seen running under it' % (name, ', '.join(servers))]
        print('%s: %s' % (name, 'nothing left' if not result else 'FAILED'))
        problems += result
    for problem in problems:
        print('FAILED:', problem)
    sys.exit(1 if problems else 0)


if __name__ == '__main__':
    main()

#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Checks that the close request has one way in: only the close path itself
(runtime/front_end.cpp) sets the exit_request flag, and only the flags' own reset
(base/flags.h) puts it back. A front end, a signal handler or the runner that wrote the flag
itself would skip what the close path decides (a termination signal not waiting for a box).
Nor does a front end end the process itself (platform().exit_process): an end it sees (a key,
a box, input that ended) goes through the close request or the box's own answer, so that the
orderly shutdown runs.

Usage: check_close_path.py ROOT

Exit status 1 names every other write as FILE:LINE.
"""
import os
import re
import sys

from check_layers import product_folders

ALLOWED = {'runtime/front_end.cpp', 'base/flags.h'}
FRONT_ENDS = 'frontends/'
WRITE = re.compile(r'\bexit_request\s*(\.\s*(store|exchange|fetch_\w+|compare_exchange_\w+)\s*\('
                   r'|(\+\+|--)|([-+*/|&^]|<<|>>)?=(?!=))|(\+\+|--)\s*(\w+\s*(\.|->)\s*)*'
                   r'(\w+\(\)\s*\.\s*)?exit_request\b')
EXIT = re.compile(r'\bplatform\(\)\s*(\.|->)\s*exit_process\s*\(')


def check(root):
    faults = []
    for rel, sources in product_folders(root):
        for name in sources:
            path = name if rel == '.' else f'{rel}/{name}'
            if path in ALLOWED:
                continue
            front_end = path.startswith(FRONT_ENDS)
            with open(os.path.join(root, path), errors='replace') as f:
                for number, line in enumerate(f, 1):
                    code = line.split('//')[0]
                    if WRITE.search(code):
                        faults.append(f'{path}:{number}: writes exit_request; the close request '
                                      'goes through front_end_request_close or '
                                      'front_end_request_termination')
                    if front_end and EXIT.search(code):
                        faults.append(f'{path}:{number}: a front end ends the process itself; '
                                      'its ends go through front_end_request_close or the '
                                      "box's answer")
    return faults


def main():
    if len(sys.argv) != 2:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    faults = check(sys.argv[1])
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == '__main__':
    sys.exit(main())

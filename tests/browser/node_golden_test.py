#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Every golden script through the WebAssembly headless runner under node: the transcript must
be the native one, byte for byte.

Usage: node_golden_test.py RUNNER_JS GOLDEN_DIR
"""
import glob
import os
import subprocess
import sys


def first_difference(expected, actual):
    e, a = expected.splitlines(), actual.splitlines()
    for i, (x, y) in enumerate(zip(e, a)):
        if x != y:
            return f'line {i + 1}:\n  expected: {x!r}\n  actual:   {y!r}'
    return f'the lengths differ: {len(e)} lines expected, {len(a)} lines'


def main():
    runner, golden = sys.argv[1], sys.argv[2]
    env = dict(os.environ, NODE_PATH='/usr/share/nodejs')
    failures = 0
    scripts = sorted(glob.glob(os.path.join(golden, '*.script')))
    if not scripts:
        print('no golden scripts in ' + golden)
        return 1
    for script in scripts:
        name = os.path.splitext(os.path.basename(script))[0]
        args_file = os.path.join(golden, name + '.args')
        args = open(args_file).read().split() if os.path.exists(args_file) else []
        result = subprocess.run(['node', '--no-experimental-fetch', runner] + args + [script],
                                cwd=golden, env=env, capture_output=True, timeout=300)
        expected = open(os.path.join(golden, name + '.expected'), 'rb').read()
        if result.stdout == expected and result.returncode == 0:
            print(f'{name}: same transcript')
            continue
        failures += 1
        print(f'{name}: exit {result.returncode}; ' +
              first_difference(expected.decode(errors='replace'),
                               result.stdout.decode(errors='replace')))
        print(result.stderr.decode(errors='replace')[-2000:])
    print(f'{len(scripts) - failures} of {len(scripts)} transcripts byte-identical under node')
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())

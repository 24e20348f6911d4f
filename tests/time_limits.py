#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Every test of the build has a time limit of its own, so that a test that hangs fails at its
limit and never holds up the whole run.

    time_limits.py CTEST BUILD_DIR
"""
import json
import subprocess
import sys

ctest, build = sys.argv[1:3]
listed = subprocess.run([ctest, '--show-only=json-v1'], cwd=build, capture_output=True,
                        text=True, timeout=120, check=True)
tests = json.loads(listed.stdout)['tests']
unlimited = [t['name'] for t in tests
             if not any(p['name'] == 'TIMEOUT' for p in t.get('properties', []))]
for name in unlimited:
    print('FAILED: no TIMEOUT:', name)
print('%d tests, %d without a time limit' % (len(tests), len(unlimited)))
sys.exit(1 if unlimited or not tests else 0)

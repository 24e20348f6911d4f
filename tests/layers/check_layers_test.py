#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""The include-rule checker on small trees: what it lets through, what it names, what it
cannot read."""
import os
import subprocess
import sys
import tempfile
import unittest

CHECKER = os.path.join(os.path.dirname(os.path.abspath(__file__)), 'check_layers.py')

# Every tree has these rules; a case adds one source file and expects an exit status and,
# for a fault, the FILE:LINE named.
RULES = {
    'base/CMakeLists.txt': '# base: the bottom. May include: nothing of ours.\n',
    'screen/CMakeLists.txt': '# screen: pages.\n# May include: base.\nadd_library(x)\n',
    'fronts/CMakeLists.txt': '# fronts: May include the core and\n# never each other: base, screen.\n'
                             '# Never include: screen/ring.h and\n# screen/compose.h, the core\'s own.\n',
    'fronts/c/CMakeLists.txt': '# fronts/c: May include: base and screen.\n',
    'main/CMakeLists.txt': '# main: May include anything.\n',
}
HEADERS = ['base/flags.h', 'screen/page.h', 'screen/ring.h', 'screen/compose.h', 'fronts/a/a.h', 'fronts/b/b.h', 'main/m.h',
           'tests/helper.h']

CASES = [
    # (name, file, text, status, named)
    ('allowed folder', 'screen/page.cpp', '#include "base/flags.h"\n', 0, None),
    ('own folder', 'screen/page.cpp', '#include "screen/page.h"\n', 0, None),
    ('neighbour by bare name', 'screen/page.cpp', '#include "page.h"\n', 0, None),
    ('system header', 'base/x.cpp', '#include <vector>\n#include "zlib.h"\n', 0, None),
    ('upward include', 'base/x.cpp', '\n#include "screen/page.h"\n', 1, 'base/x.cpp:2'),
    ('layer skipped', 'screen/p.cpp', '#include "fronts/a/a.h"\n', 1, 'screen/p.cpp:1'),
    ('front end on the core', 'fronts/a/a.cpp', '#include "screen/page.h"\n', 0, None),
    ('front end on itself', 'fronts/a/a.cpp', '#include "fronts/a/a.h"\n', 0, None),
    ('front end on another', 'fronts/a/a.cpp', '#include "a.h"\n#include "fronts/b/b.h"\n', 1,
     'fronts/a/a.cpp:2'),
    ('anything', 'main/main.cpp', '#include "fronts/b/b.h"\n#include "tests/helper.h"\n', 0,
     None),
    ('tests are free', 'tests/t.cpp', '#include "main/m.h"\n', 0, None),
    ('private header', 'fronts/a/a.cpp', '#include "base/flags.h"\n#include "screen/ring.h"\n', 1,
     'fronts/a/a.cpp:2'),
    ('private header below a rule of its own', 'fronts/c/c.cpp', '#include "screen/compose.h"\n',
     1, 'fronts/c/c.cpp:1'),
    ('private header in its own folder', 'screen/p.cpp', '#include "ring.h"\n', 0, None),
    ('spaced directive', 'base/y.cpp', '  #  include "main/m.h"\n', 1,
     'base/y.cpp:1'),
]


def make_tree(root, extra):
    for path, text in {**RULES, **{h: '' for h in HEADERS}, **extra}.items():
        full = os.path.join(root, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, 'w') as f:
            f.write(text)


def run_checker(root):
    return subprocess.run([sys.executable, CHECKER, root], capture_output=True, text=True,
                          timeout=60)


class CheckLayers(unittest.TestCase):
    def test_includes(self):
        for name, path, text, status, named in CASES:
            with self.subTest(name), tempfile.TemporaryDirectory() as root:
                make_tree(root, {path: text})
                result = run_checker(root)
                self.assertEqual(result.returncode, status, result.stdout + result.stderr)
                if named:
                    lines = result.stdout.splitlines()
                    self.assertEqual(len(lines), 1, result.stdout)
                    self.assertTrue(lines[0].startswith(named + ':'), lines[0])

    def test_unreadable_rules(self):
        cases = [
            ('rule names no folder', {'screen/CMakeLists.txt': '# May include: base, sund.\n',
                                      'screen/p.cpp': ''}),
            ('sources without a rule', {'sound/CMakeLists.txt': '# sound: tones.\n',
                                        'sound/s.cpp': ''}),
            ('sources without CMakeLists.txt', {'input/k.cpp': ''}),
            ('ban names no file', {'base/CMakeLists.txt': '# May include: nothing of ours.\n'
                                                          '# Never include: screen/rings.h.\n',
                                   'base/b.cpp': ''}),
        ]
        for name, extra in cases:
            with self.subTest(name), tempfile.TemporaryDirectory() as root:
                make_tree(root, extra)
                result = run_checker(root)
                self.assertEqual(result.returncode, 2, result.stdout + result.stderr)
                self.assertNotEqual(result.stderr, '')


if __name__ == '__main__':
    unittest.main()

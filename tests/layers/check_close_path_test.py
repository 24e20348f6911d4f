#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""The close-path checker on small trees: reads pass, every kind of write is named."""
import os
import subprocess
import sys
import tempfile
import unittest

CHECKER = os.path.join(os.path.dirname(os.path.abspath(__file__)), 'check_close_path.py')

CASES = [
    # (name, file, text, named line or None)
    ('a read', 'runtime/host.cpp',
     'if (process_flags().exit_request.load(std::memory_order_relaxed)) stop();\n', None),
    ('a comparison', 'runtime/host.cpp', 'bool b = f.exit_request == 0;\n', None),
    ('the close path itself', 'runtime/front_end.cpp',
     'process_flags().exit_request.fetch_or(1);\n', None),
    ('the reset', 'base/flags.h', 'f.exit_request = 0;\n', None),
    ('tests are free', 'tests/t.cpp', 'process_flags().exit_request.store(1);\n', None),
    ('a comment', 'frontends/a/a.cpp', '// not exit_request = 1 but the close path\n', None),
    ('a front end storing', 'frontends/a/a.cpp',
     'int x;\nprocess_flags().exit_request.store(1, std::memory_order_relaxed);\n', 2),
    ('a signal handler or-ing', 'base/p.cpp', 'process_flags().exit_request.fetch_or(1);\n', 1),
    ('a runner assigning', 'frontends/h/r.cpp', 'process_flags().exit_request = 1;\n', 1),
    ('a compound assignment', 'frontends/h/r.cpp', 'flags.exit_request |= 1;\n', 1),
    ('an increment', 'main/main.cpp', '++process_flags().exit_request;\n', 1),
    ('a front end ending the process from a box', 'frontends/a/box.cpp',
     'void f() {\n    if (key == key_break) platform().exit_process(0);\n}\n', 2),
    ('the core ending the process', 'errors/errors.cpp', 'platform().exit_process(0);\n', None),
    ('a platform of its own', 'frontends/h/r.cpp',
     'void HeadlessPlatform::exit_process(int code) { run_.exit_process(code); }\n', None),
]


class CheckClosePath(unittest.TestCase):
    def test_writes(self):
        for name, path, text, named in CASES:
            with self.subTest(name), tempfile.TemporaryDirectory() as root:
                full = os.path.join(root, path)
                os.makedirs(os.path.dirname(full), exist_ok=True)
                with open(full, 'w') as f:
                    f.write(text)
                result = subprocess.run([sys.executable, CHECKER, root], capture_output=True,
                                        text=True, timeout=60)
                self.assertEqual(result.returncode, 1 if named else 0, result.stdout)
                if named:
                    self.assertTrue(result.stdout.startswith(f'{path}:{named}:'), result.stdout)


if __name__ == '__main__':
    unittest.main()

#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Installs the build into a fresh temporary prefix and checks what a desktop needs there: the
program, the desktop entry that starts it by its installed path, the icons the entry names, and
the manual pages and completions.

    install_test.py CMAKE BUILD_DIR GAME prefix    cmake --install BUILD_DIR --prefix TMP
    install_test.py CMAKE BUILD_DIR GAME destdir   DESTDIR=TMP cmake --install BUILD_DIR --prefix /usr
                                                   (a package build: files staged, paths without TMP)

GAME is where the game is installed, from the prefix (bin/road-of-the-risen, or as the build's
install folders say).
"""

import os
import shlex
import shutil
import struct
import subprocess
import sys
import tempfile

PROGRAM = "road-of-the-risen"
ICON_SIZES = (48, 64, 192, 512)


def fail(why):
    print("FAILED:", why)
    sys.exit(1)


def install(cmake, build_dir, prefix, destdir=None):
    env = dict(os.environ)
    env.pop("DESTDIR", None)
    if destdir:
        env["DESTDIR"] = destdir
    run = subprocess.run([cmake, "--install", build_dir, "--prefix", prefix], env=env,
                         capture_output=True, text=True)
    if run.returncode != 0:
        fail("cmake --install failed:\n" + run.stdout + run.stderr)


def desktop_entry(path):
    """The keys of the [Desktop Entry] group."""
    keys, group = {}, None
    for line in open(path, encoding="utf-8").read().splitlines():
        if line.startswith("["):
            group = line
        elif group == "[Desktop Entry]" and "=" in line and not line.startswith("#"):
            key, value = line.split("=", 1)
            keys[key] = value
    return keys


def string_value(value):
    """A string value with its escapes (\\s \\n \\t \\r \\\\) undone."""
    out, i = "", 0
    while i < len(value):
        if value[i] == "\\" and i + 1 < len(value):
            out += {"s": " ", "n": "\n", "t": "\t", "r": "\r"}.get(value[i + 1], value[i + 1])
            i += 2
        else:
            out += value[i]
            i += 1
    return out


def exec_arguments(value):
    """The arguments of an Exec value, unquoted, with %% as %."""
    return [a.replace("%%", "%") for a in shlex.split(string_value(value))]


def png_size(path):
    data = open(path, "rb").read()
    if data[:8] != b"\x89PNG\r\n\x1a\n" or data[12:16] != b"IHDR":
        fail(path + " is not a PNG")
    return struct.unpack(">II", data[16:24])


def check(root, prefix, game):
    """root: where the files are on disk; prefix: the path they will run from."""
    program = os.path.join(root, game)
    if not (os.path.isfile(program) and os.access(program, os.X_OK)):
        fail("no executable " + program)

    entry_path = os.path.join(root, "share", "applications", PROGRAM + ".desktop")
    if not os.path.isfile(entry_path):
        fail("no desktop entry " + entry_path)
    entry = desktop_entry(entry_path)
    expected = {"Type": "Application", "Name": "Road of the Risen 1837", "Icon": PROGRAM,
                "Terminal": "false", "StartupWMClass": PROGRAM}
    for key, value in expected.items():
        if entry.get(key) != value:
            fail("%s: %s is %r, not %r" % (entry_path, key, entry.get(key), value))
    arguments = exec_arguments(entry.get("Exec", ""))
    started = arguments[0] if arguments else ""
    if started != os.path.join(prefix, game):
        fail("Exec names %r, not the installed program under %s" % (entry.get("Exec"), prefix))
    # Started from the desktop, the window takes the largest scale that fits the screen, and a
    # missing sound device is said in a box (a menu shows no standard error) instead of ending it.
    if arguments[1:] != ["--scale", "auto", "--sound-optional"]:
        fail("Exec starts the program with %r, not --scale auto --sound-optional"
             % arguments[1:])
    if string_value(entry.get("TryExec", "")) != started:
        fail("TryExec %r differs from Exec" % entry.get("TryExec"))
    if "Game" not in entry.get("Categories", "").split(";"):
        fail("the entry is not in the Game category")
    validator = shutil.which("desktop-file-validate")
    if not validator:
        fail("desktop-file-validate is missing (desktop-file-utils: scripts/install-deps.sh --test)")
    run = subprocess.run([validator, entry_path], capture_output=True, text=True)
    if run.returncode != 0 or "error" in run.stdout:
        fail("desktop-file-validate: " + run.stdout + run.stderr)

    # The manual pages where man looks for them beside bin/, compressed; the completions where
    # bash-completion looks under the prefix's share/.
    for name in (PROGRAM, "risen-headless"):
        page = os.path.join(root, "share", "man", "man6", name + ".6.gz")
        if not os.path.isfile(page) or open(page, "rb").read(2) != b"\x1f\x8b":
            fail("no compressed manual page " + page)
        completion = os.path.join(root, "share", "bash-completion", "completions", name)
        if not os.path.isfile(completion):
            fail("no bash completion " + completion)

    for size in ICON_SIZES:
        icon = os.path.join(root, "share", "icons", "hicolor", "%dx%d" % (size, size), "apps",
                            PROGRAM + ".png")
        if not os.path.isfile(icon):
            fail("no icon " + icon)
        if png_size(icon) != (size, size):
            fail("%s is %dx%d" % ((icon,) + png_size(icon)))


def main():
    cmake, build_dir, game, case = sys.argv[1:5]
    with tempfile.TemporaryDirectory(prefix="risen-install-") as temp:
        if case == "prefix":
            # A prefix a user might choose, with characters the entry must quote.
            prefix = os.path.join(temp, "Road games 100%")
            install(cmake, build_dir, prefix)
            check(prefix, prefix, game)
        elif case == "destdir":
            install(cmake, build_dir, "/usr", destdir=temp)
            check(os.path.join(temp, "usr"), "/usr", game)
        else:
            fail("unknown case " + case)
    print("ok")


if __name__ == "__main__":
    main()

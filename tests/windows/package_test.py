#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""The Windows release as a player gets it (scripts/make-windows.sh makes it in the top folder):
the zip holds the programs, the README and the licence, and its runner plays a golden game
where it was unpacked; the installer, run under wine with the README's line, installs silently
for all users into Program Files with a Start-menu entry and an entry among the installed
programs; the installed runner plays; and the uninstaller, run silently, leaves none of it.

    package_test.py TOP_FOLDER VERSION OBJDUMP WINDRES GOLDEN_DIR [--game]

--game: the build has the game itself, which must then be in the release and the Start menu.
Needs WINEPREFIX naming a booted prefix of the test run's own.
"""

import os
import shutil
import subprocess
import sys
import tempfile
import time
import zipfile
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from programs_test import problems_of  # noqa: E402

TITLE = "Road of the Risen 1837"
UNINSTALL_KEY = rf"HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\{TITLE}"
GOLDEN = "oxen"
LIMIT = 120  # seconds for one wine program on a busy machine


class Failure(Exception):
    pass


def wine(args, cwd, check=True):
    result = subprocess.run(["wine"] + args, cwd=cwd, capture_output=True, timeout=LIMIT)
    if check and result.returncode != 0:
        raise Failure(f"wine {' '.join(args)} ended with {result.returncode}: "
                      f"{result.stderr.decode(errors='replace')[-2000:]}")
    return result


def plays_golden(runner, golden_dir, cwd):
    """The runner at this Windows or Unix path plays the golden game byte for byte, its script
    under a name outside ASCII and outside the ANSI code pages (the manifest makes that UTF-8)."""
    words = (golden_dir / f"{GOLDEN}.args").read_text().split()
    script = Path(cwd) / "Wegstück-旅.script"
    shutil.copy(golden_dir / f"{GOLDEN}.script", script)
    out = wine([str(runner)] + words + [script.name], cwd).stdout
    if out != (golden_dir / f"{GOLDEN}.expected").read_bytes():
        raise Failure(f"{runner} played {GOLDEN} unlike its golden transcript")


def wait_until(condition, what, limit=60):
    """The uninstaller copies itself away and runs on after its first process has ended."""
    end = time.monotonic() + limit
    while not condition():
        if time.monotonic() > end:
            raise Failure(f"{what} did not happen within {limit} s")
        time.sleep(0.2)


def registered(cwd):
    return wine(["reg", "query", UNINSTALL_KEY], cwd, check=False).returncode == 0


def main():
    top, version, objdump, windres, golden_dir = sys.argv[1:6]
    game = "--game" in sys.argv[6:]
    top, golden_dir = Path(top), Path(golden_dir)
    name = f"road-of-the-risen-{version}-windows-x64"
    prefix = Path(os.environ["WINEPREFIX"])
    drive_c = prefix / "drive_c"
    installed = drive_c / "Program Files" / TITLE
    menu = drive_c / "ProgramData/Microsoft/Windows/Start Menu/Programs" / TITLE
    programs = ["risen-headless.exe"] + (["road-of-the-risen.exe"] if game else [])
    # The README's lines for this version are the ones run here.
    readme = (Path(__file__).resolve().parents[2] / "README.md").read_text()
    for line in (f"{name}-setup.exe /S", rf'"C:\Program Files\{TITLE}\Uninstall.exe" /S'):
        if line not in readme:
            raise Failure(f"the README does not show `{line}`, which this test runs")

    with tempfile.TemporaryDirectory() as scratch:
        scratch = Path(scratch)
        # The zip: one folder of its own name, and nothing else in it.
        with zipfile.ZipFile(top / f"{name}.zip") as z:
            names = sorted(z.namelist())
            wanted = sorted(f"{name}/{f}" for f in ["README.md", "LICENSE.txt"] + programs)
            if names != wanted:
                raise Failure(f"{name}.zip holds {names}, not {wanted}")
            z.extractall(scratch)
        # Unpacked into a folder whose name is outside ASCII.
        unpacked = scratch / "Spiele-ä旅"
        (scratch / name).rename(unpacked)
        problems = []
        for program in programs:
            problems += problems_of(objdump, windres, version, str(unpacked / program))[0]
        if problems:
            raise Failure("\n".join(problems))
        plays_golden(unpacked / "risen-headless.exe", golden_dir, unpacked)
        print(f"{name}.zip: {', '.join(names)}; its runner plays {GOLDEN}")

        # The README's line, in the folder the installer was downloaded to.
        shutil.copy(top / f"{name}-setup.exe", scratch)
        if installed.exists() or registered(scratch):
            raise Failure(f"{TITLE} is installed in the test's prefix before the installer ran")
        # cmd gets the words as a player types them (wine quotes the one with spaces).
        wine(["cmd", "/c", f"{name}-setup.exe", "/S"], scratch)
        for f in ["README.md", "LICENSE.txt", "Uninstall.exe"] + programs:
            if not (installed / f).is_file():
                raise Failure(f"the installer put no {f} in {installed}")
        entries = sorted(p.name for p in menu.glob("*.lnk"))
        wanted = sorted(["Uninstall.lnk"] + ([f"{TITLE}.lnk"] if game else []))
        if entries != wanted:
            raise Failure(f"the Start menu's {TITLE} holds {entries}, not {wanted}")
        listed = wine(["reg", "query", UNINSTALL_KEY, "/v", "DisplayVersion"], scratch).stdout
        if version.encode() not in listed:
            raise Failure(f"the installed programs list {TITLE} without version {version}")
        plays_golden(rf"C:\Program Files\{TITLE}\risen-headless.exe", golden_dir, scratch)
        print(f"{name}-setup.exe /S: installed {', '.join(sorted(os.listdir(installed)))}; "
              f"Start menu {', '.join(entries)}; the installed runner plays {GOLDEN}")

        wine(["cmd", "/c", rf"C:\Program Files\{TITLE}\Uninstall.exe", "/S"], scratch)
        wait_until(lambda: not installed.exists(), f"removing {installed}")
        wait_until(lambda: not menu.exists(), f"removing the Start menu's {TITLE}")
        if registered(scratch):
            raise Failure(f"{TITLE} is still among the installed programs")
        print("Uninstall.exe /S: nothing of it left")
    return 0


if __name__ == "__main__":
    try:
        sys.exit(main())
    except (Failure, subprocess.TimeoutExpired) as e:
        print(f"FAIL: {e}", file=sys.stderr)
        sys.exit(1)

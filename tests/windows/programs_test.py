#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""The Windows programs as files: each imports only Windows' own DLLs (the C and C++ runtimes
and the thread library are linked in, so nothing else needs to be shipped beside them) and
carries its resources: the icon, the manifest that makes UTF-8 the ANSI code page, and a
version resource with the project's version.

    programs_test.py OBJDUMP WINDRES VERSION PROGRAM.exe...
"""

import re
import subprocess
import sys

# DLLs that every 64-bit Windows has in its system folder.
WINDOWS_DLLS = {
    "kernel32.dll", "user32.dll", "gdi32.dll", "winmm.dll", "msvcrt.dll", "advapi32.dll",
    "shell32.dll", "ole32.dll", "psapi.dll", "imm32.dll", "comctl32.dll", "ws2_32.dll",
}


def imports(objdump, program):
    out = subprocess.run([objdump, "-p", program], check=True, capture_output=True,
                         text=True).stdout
    return re.findall(r"DLL Name: (\S+)", out)


def problems_of(objdump, windres, version, program):
    problems = []
    dlls = imports(objdump, program)
    if not dlls:
        problems.append(f"{program}: objdump names no imported DLL at all")
    for dll in dlls:
        if dll.lower() not in WINDOWS_DLLS:
            problems.append(f"{program} imports {dll}, which Windows does not have")
    # windres fails on a program with no resources at all.
    rc = subprocess.run([windres, "-i", program, "-O", "rc"], capture_output=True,
                        text=True).stdout
    if "RT_GROUP_ICON" not in rc:
        problems.append(f"{program} has no icon")
    if "RT_MANIFEST" not in rc or ">UTF-8</activeCodePage>" not in rc:
        problems.append(f"{program} has no manifest making UTF-8 its code page")
    if f'VALUE "FileVersion", "{version}"' not in rc:
        problems.append(f"{program} has no version resource of version {version}")
    return problems, dlls


def main():
    objdump, windres, version, *programs = sys.argv[1:]
    problems = []
    for program in programs:
        found, dlls = problems_of(objdump, windres, version, program)
        problems += found
        print(f"{program}: {' '.join(dlls)}")
    for p in problems:
        print(p, file=sys.stderr)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())

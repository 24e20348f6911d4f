#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The Windows programs under wine: cross-builds the project with its tests (mingw-w64) in
# BUILD_DIR, boots a wine prefix of its own beside it, and runs the cross build's tests there
# (the unit tests, every golden game, the Windows front ends'); then makes the release with
# scripts/make-windows.sh and installs and removes it there. Usage: wine_stage.sh BUILD_DIR
# [CTEST ARGUMENTS...]. Exits non-zero on any failure.
set -uo pipefail
cd "$(dirname "$0")/../.."
build=$1
shift
mkdir -p "$build"
build=$(cd "$build" && pwd)

# A prefix of the run's own, new each time: nothing of a player's wine reaches the tests. No
# Mono or Gecko is asked for, and wine says nothing of its own.
export WINEPREFIX="$build-prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
# A server left by a run that was killed goes first.
wineserver -k >/dev/null 2>&1 && wineserver -w
rm -rf "$WINEPREFIX"

if ! cmake -S . -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/mingw-w64-x86_64.cmake" \
        -DCMAKE_BUILD_TYPE=Release -DRISEN_BENCHMARKS=OFF >"$build.configure.log" 2>&1; then
    cat "$build.configure.log"; exit 1
fi
if ! cmake --build "$build" -j"$(nproc)" >"$build.build.log" 2>&1; then
    grep -E "error|Error" "$build.build.log" | head -40; exit 1
fi

# CTest under wine hangs on a prefix that has never started: it is booted first, and its server
# ended, which writes the registry out for the tests that copy the prefix. Then a server is
# started to stay up for the whole run, and goes with it, and the prefix's own processes
# (services.exe and the rest) with it, started here: a server that ended in a lull would be
# started again by the next test's program, and these processes with it, holding that test's
# output open, and the test running, until its time limit.
if ! wine cmd /c exit >"$build.boot.log" 2>&1; then
    cat "$build.boot.log"; exit 1
fi
wineserver -k >/dev/null 2>&1
wineserver -w
if ! { wineserver -p && wine cmd /c exit; } >>"$build.boot.log" 2>&1; then
    cat "$build.boot.log"; exit 1
fi
status=0
(cd "$build" && ctest --output-on-failure -j"$(nproc)" -LE windows-package "$@") || status=1
# The release as a player makes it, unpacked, installed and removed in the same prefix.
if scripts/make-windows.sh >"$build.release.log" 2>&1; then
    (cd "$build" && ctest --output-on-failure -L windows-package "$@") || status=1
else
    tail -40 "$build.release.log"; status=1
fi
wineserver -k
wineserver -w
exit $status

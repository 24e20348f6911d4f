#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the Windows release: installs what is missing (mingw-w64, wine and NSIS from Debian),
# cross-builds the game and the headless runner in build-windows/, and packs them with CPack, in
# the top folder, as road-of-the-risen-VERSION-windows-x64.zip (unpack and play) and
# road-of-the-risen-VERSION-windows-x64-setup.exe (the installer). The programs link their C and
# C++ runtimes in and need only Windows' own DLLs.
# Takes no arguments; BUILD_DIR=... builds elsewhere.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh --windows

build=${BUILD_DIR:-build-windows}
cmake -S . -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/mingw-w64-x86_64.cmake" \
    -DCMAKE_BUILD_TYPE=Release -DRISEN_TESTS=OFF -DRISEN_BENCHMARKS=OFF >/dev/null
cmake --build "$build" -j"$(nproc)"
rm -f "$build"/road-of-the-risen-*-windows-x64*
(cd "$build" && cpack >cpack.log) || { cat "$build/cpack.log"; exit 1; }
# One release in the top folder, so that a pattern names this one alone.
rm -f road-of-the-risen-*-windows-x64.zip road-of-the-risen-*-windows-x64-setup.exe
mv "$build"/road-of-the-risen-*-windows-x64.zip "$build"/road-of-the-risen-*-windows-x64-setup.exe .
ls "$PWD"/road-of-the-risen-*-windows-x64.zip "$PWD"/road-of-the-risen-*-windows-x64-setup.exe

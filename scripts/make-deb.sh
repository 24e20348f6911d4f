#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the Debian package: installs what is missing, makes a release build in build-deb/ with
# Debian's build flags (dpkg-buildflags: hardening), and packs it with CPack as
# road-of-the-risen_VERSION_ARCH.deb in the top folder. Install it with
#     apt install ./road-of-the-risen_*.deb
# Takes no arguments; BUILD_DIR=... builds elsewhere.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh --deb

build=${BUILD_DIR:-build-deb}
# Every hardening flag, bind-now too.
flags() { DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get "$1"; }
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DRISEN_TESTS=OFF \
    -DRISEN_BENCHMARKS=OFF -DRISEN_WINDOW=ON -DRISEN_TERMINAL=ON -DRISEN_OPENAL=ON \
    -DRISEN_DEBIAN_LAYOUT=ON -DCMAKE_SKIP_INSTALL_ALL_DEPENDENCY=ON \
    -DCMAKE_C_FLAGS="$(flags CFLAGS) $(flags CPPFLAGS)" \
    -DCMAKE_CXX_FLAGS="$(flags CXXFLAGS) $(flags CPPFLAGS)" \
    -DCMAKE_EXE_LINKER_FLAGS="$(flags LDFLAGS)" >/dev/null
cmake --build "$build" --target road-of-the-risen risen-headless -j"$(nproc)"
rm -f "$build"/road-of-the-risen_*.deb
(cd "$build" && cpack -G DEB >cpack.log) || { cat "$build/cpack.log"; exit 1; }
deb=$(cd "$build" && echo road-of-the-risen_*.deb)
# One package in the top folder, so that the apt line's pattern names this one alone.
rm -f road-of-the-risen_*.deb
mv "$build/$deb" .
echo "$PWD/$deb"

#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Makes docs/screenshot.png: the real game in a real window on a private Xvfb server, an outfit
# bought and the first status report shown, read back from the X server.
#
#     scripts/make-screenshot.sh [BUILD_DIR]
#
# RISEN_SCREENSHOT=FILE writes the picture there instead (the tests do, to leave docs/ alone).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-feel}

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DRISEN_BENCHMARKS=OFF >/dev/null
cmake --build "$build" -j"$(nproc)" --target probe-screenshot >/dev/null

picture=$(mktemp --suffix=.ppm)
trap 'rm -f "$picture"' EXIT
ALSOFT_DRIVERS=null "$build/bin/probe-screenshot" --out "$picture" >/dev/null
out=${RISEN_SCREENSHOT:-docs/screenshot.png}
python3 tools/probes/to_png.py "$picture" "$out"
echo "wrote $out"

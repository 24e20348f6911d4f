#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Measures how the game feels: key -> picture latency while typing an answer, CPU while waiting
# at a prompt, memory beyond a bare freeglut window, and memory over 1,000 restarts. Builds a
# release build of the game and the probes (in build-feel, or the folder given), runs each
# probe on its own private Xvfb server with OpenAL Soft's silent backend, and prints the figures.
#
#     scripts/measure-feel.sh [--quick] [BUILD_DIR]
#
# --quick takes a few samples of each (20 keys, 1 s of waiting, 20 restarts): a check that
# every probe runs, not a measurement.
#
# Needs what ./test installs (Xvfb, python3). The figures depend on the machine: run it on an
# otherwise idle one.
set -euo pipefail
cd "$(dirname "$0")/.."
keys=400 seconds=10 games=1000
if [[ "${1:-}" == "--quick" ]]; then
    keys=20 seconds=1 games=20
    shift
fi
build=${1:-build-feel}

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DRISEN_BENCHMARKS=OFF >/dev/null
cmake --build "$build" -j"$(nproc)" --target road-of-the-risen risen-headless probe-bare-window \
    probe-latency probe-idle-cpu probe-memory >/dev/null

export ALSOFT_DRIVERS=null
probes=$build/bin
echo "== $(nproc) cores, load average $(cut -d' ' -f1-3 /proc/loadavg)"
echo "== latency (targets: p50 <= 12 ms, p95 <= 25 ms)"
"$probes/probe-latency" --keys "$keys"
echo "== CPU at a prompt (target: <= 2 x the bare window)"
"$probes/probe-idle-cpu" --seconds "$seconds"
echo "== memory beyond a bare freeglut window (target: <= 20 MB)"
"$probes/probe-memory"
echo "== memory over restarts (target: flat within 5 %)"
python3 tools/probes/restart_memory.py --runner "$build/bin/risen-headless" --games "$games"

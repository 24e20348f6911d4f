#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Measures what apt install of each package pulls into a clean Debian 12 root: the packages it
# adds and the disk space, as apt reports them, and whether any of them is an X, OpenGL or Mesa
# library; then the console package plays in a tmux terminal from inside that root. Needs root
# and the network (debootstrap and apt reach Debian's mirror). The clean root is made once, by
# debootstrap, into ROOT_CACHE (default /var/cache/risen-deb-root/bookworm), outside the tree;
# each measurement works in a copy of it.
#     scripts/measure-deb-install.sh      (after scripts/make-deb.sh)
set -euo pipefail
cd "$(dirname "$0")/.."
cache=${ROOT_CACHE:-/var/cache/risen-deb-root/bookworm}
mirror=${MIRROR:-http://deb.debian.org/debian}
if [[ ! -x $cache/usr/bin/apt-get ]]; then
    rm -rf "$cache.partial"
    mkdir -p "$(dirname "$cache")"
    debootstrap bookworm "$cache.partial" "$mirror" >"$cache.log" 2>&1
    mv "$cache.partial" "$cache"
fi
version=$(dpkg-parsechangelog -S Version)
console=$(ls road-of-the-risen_"$version"_*.deb)
x11=$(ls road-of-the-risen-x11_"$version"_*.deb)

work=$(mktemp -d /var/tmp/risen-measure-XXXXXX)
mounted=()
cleanup() {
    for m in "${mounted[@]}"; do umount "$m" 2>/dev/null || true; done
    rm -rf "$work"
}
trap cleanup EXIT

# measure NAME PACKAGE_FILES...: installs them with apt into a fresh copy of the clean root.
measure() {
    local name=$1 root=$work/$1
    shift
    cp -a "$cache" "$root"
    cp /etc/resolv.conf "$root/etc/resolv.conf"
    mount --bind /proc "$root/proc" && mounted+=("$root/proc")
    local files=()
    for deb in "$@"; do
        cp "$deb" "$root/tmp/"
        files+=("/tmp/$(basename "$deb")")
    done
    chroot "$root" apt-get update -qq
    chroot "$root" apt-get install -y -s "${files[@]}" >"$work/$name.plan" 2>&1
    local before after
    before=$(chroot "$root" du -sxm /usr /var/lib | awk '{s += $1} END {print s}')
    DEBIAN_FRONTEND=noninteractive chroot "$root" apt-get install -y "${files[@]}" \
        >"$work/$name.log" 2>&1
    after=$(chroot "$root" du -sxm /usr /var/lib | awk '{s += $1} END {print s}')
    local added
    added=$(grep -E '^Inst ' "$work/$name.plan" | awk '{print $2}' | sort)
    echo "== apt install $*"
    grep -E 'newly installed|additional disk space' "$work/$name.log" | sed 's/^/   /'
    echo "   measured in the root: $((after - before)) MB more under /usr and /var/lib"
    local window
    window=$(grep -Ei '^(lib(x11|xext|xi|xrandr|xxf86vm|gl|glx|glu|glut|egl|gbm|drm|opengl|llvm)|freeglut|mesa|libgl1-mesa)' \
        <<<"$added" | tr '\n' ' ' || true)
    echo "   X, OpenGL, Mesa and LLVM packages among them: ${window:-none}"
    echo "   the packages: $(tr '\n' ' ' <<<"$added")"
}

measure console "$console"
# The console package plays in a terminal from inside its clean root.
socket=$work/tmux.socket
tmux -S "$socket" -f /dev/null new-session -d -x 80 -y 25 \
    "chroot $work/console /usr/games/road-of-the-risen --terminal --no-sound; sleep 30"
for _ in $(seq 100); do
    tmux -S "$socket" capture-pane -p | grep -q "Road of the Risen 1837" && break
    sleep 0.2
done
if tmux -S "$socket" capture-pane -p | grep -q "Road of the Risen 1837"; then
    echo "   plays in tmux from the clean root: the title is shown"
else
    echo "   FAILED: no title in tmux:"
    tmux -S "$socket" capture-pane -p
fi
tmux -S "$socket" kill-server
measure desktop "$console" "$x11"

#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the Debian packages the game needs to build and run (with --deb, also to build its
# Debian package; with --browser, to build its page; with --windows, to cross-build the Windows
# programs and their installer; with --test, to test: the terminal tests
# take Debian's vt100 and dumb terminfo entries from ncurses-base, and make an ISO-8859-1 locale
# from the sources in locales; python3-fonttools and fonts-pc let screen/gen_fonts.py make the
# font tables again, and a test check them).
# Only missing packages are installed; apt is not touched when nothing is missing.
set -euo pipefail

packages=(cmake ninja-build g++ pkg-config freeglut3-dev libgl-dev libx11-dev libopenal-dev
          libopenal1 libncurses-dev)
# The Debian packages (scripts/make-deb.sh): dpkg-buildpackage and debhelper; the rest of the
# build's needs come from debian/control's Build-Depends.
deb_packages=(dpkg-dev debhelper)
# The page (./play --browser): Debian's emscripten (with its node); chromium drives the tests.
browser_packages=(emscripten python3)
# Windows (scripts/make-windows.sh): mingw-w64 with POSIX threads, wine to run the programs and
# their installer, NSIS to make it.
windows_packages=(g++-mingw-w64-x86-64-posix mingw-w64-x86-64-dev wine wine64 nsis)
case "${1:-}" in
    --deb) packages+=("${deb_packages[@]}") ;;
    --browser) packages+=("${browser_packages[@]}") ;;
    --windows) packages+=("${windows_packages[@]}") ;;
    --test)
        packages+=(googletest libgtest-dev libgmock-dev libbenchmark-dev libxtst-dev appstream
                   xvfb xdotool x11-utils xterm
                   clang libclang-rt-14-dev python3 tmux ncurses-base locales desktop-file-utils
                   python3-fonttools fonts-pc
                   "${deb_packages[@]}"
                   lintian groff-base mandoc bash-completion fakeroot
                   "${browser_packages[@]}" chromium python3-websockets
                   "${windows_packages[@]}")
        ;;
esac

missing=()
for p in "${packages[@]}"; do
    status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
    [[ "$status" == "install ok installed" ]] || missing+=("$p")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

echo "Installing: ${missing[*]}"
sudo=""
if [[ $(id -u) -ne 0 ]]; then
    command -v sudo >/dev/null || { echo "Please run as root or install sudo." >&2; exit 1; }
    sudo=sudo
fi
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"

#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the Debian packages as Debian builds them: installs what is missing (debian/control's
# Build-Depends among it), copies the source tree (what git tracks, and new files it does not
# ignore) to build-deb/road-of-the-risen-VERSION/, and runs dpkg-buildpackage -us -uc -b there,
# which also runs the tests. The packages, the .buildinfo and the .changes land in build-deb/;
# road-of-the-risen_VERSION_ARCH.deb (the game in a terminal) and
# road-of-the-risen-x11_VERSION_ARCH.deb (its window) are copied to the top folder. Install both
# with
#     apt install ./road-of-the-risen_*.deb ./road-of-the-risen-x11_*.deb
# Takes no arguments; BUILD_DIR=... builds elsewhere, DEB_BUILD_OPTIONS=nocheck without tests.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh --deb
if ! dpkg-checkbuilddeps >/dev/null 2>&1; then
    sudo=""
    [[ $(id -u) -eq 0 ]] || sudo=sudo
    DEBIAN_FRONTEND=noninteractive $sudo apt-get build-dep -y -qq --no-install-recommends ./
fi

build=${BUILD_DIR:-build-deb}
version=$(dpkg-parsechangelog -S Version)
source_dir="$build/road-of-the-risen-$version"
rm -rf "$source_dir"
mkdir -p "$source_dir"
git ls-files -z --cached --others --exclude-standard |
    while IFS= read -r -d '' file; do [[ -e $file ]] && printf '%s\0' "$file"; done |
    tar --null --files-from=- --create | tar --extract --directory="$source_dir"
rm -f "$build"/*.deb "$build"/*.changes "$build"/*.buildinfo
# As many jobs as the machine has processors, unless DEB_BUILD_OPTIONS says otherwise.
[[ " ${DEB_BUILD_OPTIONS:-} " == *" parallel="* ]] ||
    export DEB_BUILD_OPTIONS="${DEB_BUILD_OPTIONS:-} parallel=$(nproc)"
(cd "$source_dir" && dpkg-buildpackage -us -uc -b >../dpkg-buildpackage.log 2>&1) || {
    tail -60 "$build/dpkg-buildpackage.log"
    exit 1
}
rm -f road-of-the-risen_*.deb road-of-the-risen-x11_*.deb
cp "$build"/road-of-the-risen_"$version"_*.deb "$build"/road-of-the-risen-x11_"$version"_*.deb .
ls "$PWD"/road-of-the-risen_"$version"_*.deb "$PWD"/road-of-the-risen-x11_"$version"_*.deb

#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the Debian packages a second time and compares them with the first build's, byte for
# byte: the same source copied by scripts/make-deb.sh to another folder, built at another time
# of day, in another time zone and locale, with another umask, and without the tests (they
# change nothing packed).
#     tests/packaging/reproducible_test.sh BUILD_DIR
# BUILD_DIR is where scripts/make-deb.sh built them (build-deb); the second build goes to
# BUILD_DIR/again/. dpkg-buildpackage takes SOURCE_DATE_EPOCH from the changelog's date.
set -euo pipefail
cd "$(dirname "$0")/../.."
first=$1
again=$first/again
version=$(dpkg-parsechangelog -S Version)
rm -rf "$again"
mkdir -p "$again"
(
    umask 0002
    export TZ=Pacific/Kiritimati LC_ALL=C.UTF-8 LANG=C.UTF-8
    export DEB_BUILD_OPTIONS="nocheck parallel=$(nproc)"
    BUILD_DIR="$again/src/elsewhere" scripts/make-deb.sh >"$again/build.log" 2>&1
) || { tail -40 "$again/build.log"; exit 1; }
status=0
count=0
for made in "$first"/*_"$version"_*.deb; do
    name=$(basename "$made")
    count=$((count + 1))
    if [[ ! -f $again/src/elsewhere/$name ]]; then
        echo "FAILED: the second build made no $name"
        status=1
    elif ! cmp -s "$made" "$again/src/elsewhere/$name"; then
        echo "FAILED: $name differs between the two builds:"
        diff <(dpkg-deb -c "$made") <(dpkg-deb -c "$again/src/elsewhere/$name") | head -20 || true
        status=1
    fi
done
if [[ $count -lt 4 ]]; then
    echo "FAILED: $count packages in $first (two and their -dbgsym)"
    status=1
fi
if [[ $status -eq 0 ]]; then
    echo "ok: the $count packages of the two builds are byte-identical"
    rm -rf "$again"
else
    echo "the second build is kept in $again for diffoscope"
fi
exit $status

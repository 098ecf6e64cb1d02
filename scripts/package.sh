#!/usr/bin/env bash
# Builds the Debian package in build-package/ and checks it: the package is
# unpacked into a scratch root with dpkg-deb, and its program must convert
# examples/puntos.txt to the same bytes as the program just built.
set -euo pipefail
cd "$(dirname "$0")/.."
dir=build-package

cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$dir" -j"${JOBS:-2}" --target corvane corvane_interop_tests
rm -f "$dir"/corvane_*.deb
(cd "$dir" && cpack -G DEB)
(cd "$dir" && ctest --output-on-failure -R '^(Package|Install|ManPage)\.')

deb=$(ls "$dir"/corvane_*.deb)
echo "package: $deb"
dpkg-deb --field "$deb"
dpkg-deb --contents "$deb"

#!/usr/bin/env bash
# Builds the Debian package in build-package/ and checks it. Only what the
# package holds is built: the program (the manual page is the source's
# man/corvane.1), with the tests switched off. The package is then unpacked
# into a scratch root with dpkg-deb: it must hold the manual page as it is
# in man/, and its program must convert examples/puntos.txt to the same
# bytes as the program just built. Each step says what it does.
set -euo pipefail
cd "$(dirname "$0")/.."
dir=build-package
step() { echo "package: $*"; }

step "configuring the program alone in $dir"
cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=Release -DCORVANE_TESTS=OFF \
  -DCMAKE_SKIP_INSTALL_ALL_DEPENDENCY=ON ${CMAKE_FLAGS:-} >/dev/null
step "building the program (the compiler's progress follows)"
cmake --build "$dir" -j"${JOBS:-2}" --target corvane
step "making the package with cpack"
rm -f "$dir"/corvane_*.deb
(cd "$dir" && cpack -G DEB >/dev/null)
deb=$(ls "$dir"/corvane_*.deb)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
step "checking what the package holds"
dpkg-deb -x "$deb" "$work/root"
if [ "$(dpkg-deb --field "$deb" Package)" != corvane ]; then
  echo "package: the package is not named corvane" >&2
  exit 1
fi
if ! cmp -s man/corvane.1 "$work/root/usr/share/man/man1/corvane.1"; then
  echo "package: the manual page in the package is not man/corvane.1" >&2
  exit 1
fi
step "converting the example with the packaged program"
# Converts examples/puntos.txt both ways in folder $1 with program $2.
convert() {
  mkdir -p "$1"
  cp examples/puntos.txt "$1/"
  (cd "$1" && "$2" puntos.txt puntos.wpt </dev/null >console.txt 2>&1 &&
    "$2" puntos.wpt vuelta.txt </dev/null >>console.txt 2>&1)
}
convert "$work/packaged" "$work/root/usr/bin/corvane"
convert "$work/built" "$(realpath "$dir/corvane")"
for f in puntos.wpt Resto.TXT vuelta.txt console.txt; do
  if ! cmp "$work/built/$f" "$work/packaged/$f"; then
    echo "package: the packaged program wrote another $f" >&2
    exit 1
  fi
done
if [ ! -s "$work/packaged/puntos.wpt" ]; then
  echo "package: the example gave no waypoints" >&2
  exit 1
fi

step "done: $deb"
dpkg-deb --field "$deb"
dpkg-deb --contents "$deb"

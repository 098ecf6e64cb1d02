#!/usr/bin/env bash
# Makes the Windows download and checks it. Builds the program alone (no
# tests) for Windows in its own folder, makes corvane-<version>-win64.zip
# there with CPack, and checks that the zip holds corvane.exe, README.txt
# (README.md's text with CR LF line ends, made when the build is
# configured) and puntos.txt, and that the unpacked corvane.exe, run
# under Wine in a scratch prefix that is removed afterwards, converts the
# example both ways, silently, to the same bytes as the POSIX program.
#
#   scripts/package-windows.sh [BUILD]     BUILD defaults to build-windows-package
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-windows-package}
step() { echo "package-windows: $*"; }

step "configuring the program alone in $build"
cmake -S . -B "$build" -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCORVANE_TESTS=OFF \
  -DCMAKE_SKIP_INSTALL_ALL_DEPENDENCY=ON ${CMAKE_FLAGS:-} >/dev/null
step "building corvane.exe"
cmake --build "$build" -j"${JOBS:-2}" --target corvane
step "building the POSIX program to compare with"
cmake -S . -B "$build/posix" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCORVANE_TESTS=OFF ${CMAKE_FLAGS:-} >/dev/null
cmake --build "$build/posix" -j"${JOBS:-2}" --target corvane

step "making the zip"
rm -f "$build"/corvane-*-win64.zip
(cd "$build" && cpack -G ZIP >/dev/null)
zip=$(ls "$build"/corvane-*-win64.zip)
name=$(basename "$zip" .zip)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
step "checking what the zip holds"
unzip -q "$zip" -d "$work/unpacked"
files=$(cd "$work/unpacked" && find . -type f | sort | tr '\n' ' ')
want="./$name/README.txt ./$name/corvane.exe ./$name/puntos.txt "
if [ "$files" != "$want" ]; then
  echo "package-windows: the zip holds $files, not $want" >&2
  exit 1
fi
readme="$work/unpacked/$name/README.txt"
if ! sed 's/$/\r/' README.md | cmp -s - "$readme"; then
  echo "package-windows: README.txt is not README.md's text with CR LF line ends" >&2
  exit 1
fi

step "converting the example with the unpacked corvane.exe under Wine"
mkdir -p "$work/windows" "$work/posix"
cp examples/puntos.txt "$work/windows/"
cp examples/puntos.txt "$work/posix/"
exe="$work/unpacked/$name/corvane.exe"
wine=$(command -v wine64 || command -v wine || echo /usr/lib/wine/wine64)
posix_corvane=$(realpath "$build/posix/corvane")
# Converts puntos.txt both ways in folder $1 with the command $2...
convert() {
  local folder=$1
  shift
  (cd "$folder" && "$@" puntos.txt puntos.wpt </dev/null >console.txt &&
    "$@" puntos.wpt vuelta.txt </dev/null >>console.txt)
}
# The Wine prefix is made in the scratch folder and goes with it.
export -f convert
bash scripts/with-wine.sh "$work" bash -c 'convert "$@"' convert \
  "$work/windows" "$wine" "$exe"
convert "$work/posix" "$posix_corvane"
for f in puntos.wpt Resto.TXT vuelta.txt console.txt; do
  if ! cmp "$work/posix/$f" "$work/windows/$f"; then
    echo "package-windows: the unpacked corvane.exe wrote another $f" >&2
    exit 1
  fi
done
if [ ! -s "$work/windows/puntos.wpt" ] || [ -s "$work/windows/console.txt" ]; then
  echo "package-windows: the example did not convert silently" >&2
  exit 1
fi

step "done: $zip"
unzip -l "$zip"

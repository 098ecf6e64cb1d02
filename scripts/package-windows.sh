#!/usr/bin/env bash
# Makes the Windows download in a Windows build folder and checks it: the
# zip corvane-<version>-win64.zip must hold corvane.exe, README.txt (CR LF
# line ends) and puntos.txt, and the unpacked corvane.exe must convert the
# example, both ways, to the same bytes as the build's own. Runs under
# scripts/with-wine.sh, which makes Wine ready.
#
#   scripts/package-windows.sh [BUILD]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-windows}
wine=$(command -v wine64 || command -v wine || echo /usr/lib/wine/wine64)

rm -f "$build"/corvane-*-win64.zip
(cd "$build" && cpack -G ZIP >/dev/null)
zip=$(ls "$build"/corvane-*-win64.zip)
name=$(basename "$zip" .zip)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
unzip -q "$zip" -d "$work/unpacked"
files=$(cd "$work/unpacked" && find . -type f | sort | tr '\n' ' ')
want="./$name/README.txt ./$name/corvane.exe ./$name/puntos.txt "
if [ "$files" != "$want" ]; then
  echo "package-windows: the zip holds $files, not $want" >&2
  exit 1
fi
readme="$work/unpacked/$name/README.txt"
if [ "$(grep -c $'\r$' "$readme")" != "$(wc -l <"$readme")" ]; then
  echo "package-windows: README.txt has a line that does not end in CR LF" >&2
  exit 1
fi

# Converts puntos.txt both ways in folder $1 with the .exe $2.
convert() {
  mkdir -p "$1"
  cp examples/puntos.txt "$1/"
  (cd "$1" && "$wine" "$2" puntos.txt puntos.wpt </dev/null >console.txt &&
    "$wine" "$2" puntos.wpt vuelta.txt </dev/null >>console.txt)
}
convert "$work/unpacked/$name" "$work/unpacked/$name/corvane.exe"
convert "$work/built" "$(realpath "$build/corvane.exe")"
for f in puntos.wpt Resto.TXT vuelta.txt console.txt; do
  if ! cmp "$work/built/$f" "$work/unpacked/$name/$f"; then
    echo "package-windows: the unpacked corvane.exe wrote another $f" >&2
    exit 1
  fi
done
if [ ! -s "$work/built/puntos.wpt" ] || [ -s "$work/built/console.txt" ]; then
  echo "package-windows: the example did not convert silently" >&2
  exit 1
fi

echo "package: $zip"
unzip -l "$zip"

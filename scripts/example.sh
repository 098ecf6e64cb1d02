#!/usr/bin/env bash
# Converts examples/puntos.txt to a waypoint file and that back to a record
# file, in the folder given (made anew), and shows the three files made.
#
#   scripts/example.sh path/to/corvane folder
set -euo pipefail
binary=$(realpath "$1")
examples=$(realpath "$(dirname "$0")/../examples")
work=$2
rm -rf "$work"
mkdir -p "$work"
cd "$work"
cp "$examples/puntos.txt" .
"$binary" puntos.txt puntos.wpt </dev/null
"$binary" puntos.wpt vuelta.txt </dev/null
for f in puntos.wpt Resto.TXT vuelta.txt; do
  echo "==> $f"
  # The files are Windows-1252 with CR LF; shown here as UTF-8 text.
  iconv -f WINDOWS-1252 -t UTF-8 "$f" | tr -d '\r'
done
echo
echo "The files are in $(pwd): puntos.txt (the example), puntos.wpt, Resto.TXT, vuelta.txt"

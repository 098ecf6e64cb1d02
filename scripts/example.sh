#!/usr/bin/env bash
# Converts examples/puntos.txt to a waypoint file and that back to a record
# file, in a scratch folder, and shows the three files.
set -euo pipefail
binary=$(realpath "$1")
examples=$(realpath "$(dirname "$0")/../examples")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
cp "$examples/puntos.txt" .
"$binary" puntos.txt puntos.wpt </dev/null
"$binary" puntos.wpt vuelta.txt </dev/null
for f in puntos.wpt Resto.TXT vuelta.txt; do
  echo "==> $f"
  iconv -f WINDOWS-1252 -t UTF-8 "$f" | tr -d '\r'
done

#!/usr/bin/env bash
# The map's check fails where it should: on a copy of app/, general/ and
# docs/layers.txt it passes as they are, and fails on an include that goes
# up the map, on an operating system's header outside the seam, and on a
# circle written into the map.
#
#   bash tests/check_layers_test.sh PROJECT_ROOT
set -euo pipefail
root=$(cd "$1" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fresh_copy() {
  rm -rf "$work/tree"
  mkdir -p "$work/tree/docs"
  cp -r "$root/app" "$root/general" "$work/tree/"
  cp "$root/docs/layers.txt" "$work/tree/docs/"
}

expect() {
  local want=$1 what=$2 got=0
  bash "$root/scripts/check-layers.sh" "$work/tree" >"$work/out" 2>&1 || got=$?
  if [ "$want" = pass ] && [ $got -ne 0 ]; then
    echo "FAIL: $what: the check failed:"; cat "$work/out"; exit 1
  fi
  if [ "$want" = fail ] && [ $got -eq 0 ]; then
    echo "FAIL: $what: the check passed"; exit 1
  fi
  echo "ok: $what ($want)"
}

fresh_copy
expect pass "the project as it is"

fresh_copy
sed -i '1a #include "general/convert.h"' "$work/tree/general/fields.cpp"
expect fail "an include up the map"

fresh_copy
sed -i '1a #include <unistd.h>' "$work/tree/general/fields.cpp"
expect fail "an operating system's header outside the seam"

fresh_copy
sed -i '1a #include <windows.h>' "$work/tree/app/run.cpp"
expect fail "the Windows header in the app"

fresh_copy
sed -i 's|^general/bytesearch:.*|general/bytesearch: general/fields|' \
  "$work/tree/docs/layers.txt"
expect fail "a circle in the map"

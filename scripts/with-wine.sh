#!/usr/bin/env bash
# Runs a command with the programs of a Windows build able to run under
# Wine: headless and quiet, in the Wine prefix of the build folder (made at
# its first use), with one Wine server kept for the command's time, so that
# each program starts at once, and stopped after it.
#
#   scripts/with-wine.sh BUILD command [arguments...]
#
# The build's CMake setup (CMAKE_CROSSCOMPILING_EMULATOR) runs its programs
# with the same prefix and settings.
set -euo pipefail
build=$(realpath "$1")
shift

wine_dir=/usr/lib/wine
wine=$(command -v wine64 || command -v wine || echo "$wine_dir/wine64")
wineserver=$(command -v wineserver || echo "$wine_dir/wineserver")
export WINEPREFIX="$build/wine" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="

stop() { "$wineserver" -k 2>/dev/null || true; }
trap stop EXIT
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  echo "with-wine: making the Wine prefix $WINEPREFIX"
  "$wine" wineboot --init >/dev/null 2>&1 || true
  "$wineserver" -w
fi
"$wineserver" -p
# Starts Wine's own background services now, away from the command's
# output: started by the command's first program, they would keep its
# standard output open after it ends.
"$wine" wineboot </dev/null >/dev/null 2>&1
"$@"

#!/usr/bin/env bash
# Drives the built page in headless Chromium (tests/web/page_test.mjs)
# against the native program: installs playwright-core from npm when it is
# missing (into tests/web/node_modules, never a browser of its own), builds
# the record-file generator and makes the test files in a scratch folder.
#
#   bash tests/web/run.sh PAGE_FOLDER NATIVE_BUILD WASM_BUILD
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
page_dir=$(realpath "$1")
native=$(realpath "$2")/corvane
wasm_build=$(realpath "$3")
here="$root/tests/web"

# Known to drive Debian's Chromium; pinned so that every run drives it alike.
playwright=playwright-core@1.64.1
if [ ! -d "$here/node_modules/playwright-core" ]; then
  echo "installing $playwright"
  npm install --no-save --no-package-lock --no-audit --no-fund \
    --prefix "$here" "$playwright" >/dev/null
fi

generator="$wasm_build/generate_records"
if [ ! -x "$generator" ] || [ "$generator" -ot "$root/bench/generate_records.cpp" ]; then
  g++ -std=c++20 -O2 -I"$root" "$root/bench/generate_records.cpp" -o "$generator"
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$generator" 100000 2003 "$work/cien_mil.txt"
"$generator" 300000 2012 "$work/trescientos_mil.txt"
"$generator" 1000000 1998 "$work/un_millon.txt"

PAGE_DIR="$page_dir" NATIVE="$native" WORK="$work" EXAMPLES="$root/examples" \
  SCREENSHOT="$root/docs/pagina.png" node "$here/page_test.mjs"

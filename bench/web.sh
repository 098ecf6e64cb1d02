#!/usr/bin/env bash
# The page against the console program: converts the 1,000,000-point files
# of bench/run.sh (a record file and the waypoint file it converts to) in
# the built page in headless Chromium and with the native Release program,
# and prints the times, their ratio and the page module's peak memory
# (bench/web.mjs). A benchmark: nothing fails on a time.
#
#   bash bench/web.sh PAGE_FOLDER          (make bench-web)
#   POINTS=100000 ROUNDS=3 bash bench/web.sh PAGE_FOLDER
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
page_dir=$(realpath "$1")
build="$root/build-bench"
points=${POINTS:-1000000}

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DCORVANE_BENCH=ON \
  -DCORVANE_TESTS=OFF >/dev/null
cmake --build "$build" -j"${JOBS:-2}" --target corvane corvane_generate_records >/dev/null

# The same pinned playwright-core as the page tests; never a browser of its
# own: it drives Debian's Chromium.
playwright=playwright-core@1.64.1
if [ ! -d "$root/bench/node_modules/playwright-core" ]; then
  echo "installing $playwright"
  npm install --no-save --no-package-lock --no-audit --no-fund \
    --prefix "$root/bench" "$playwright" >/dev/null
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/corvane-bench-web-XXXXXX")
trap 'rm -rf "$work"' EXIT
"$build/bench/corvane_generate_records" "$points" 20031212 "$work/records.txt"
(cd "$work" && "$build/corvane" records.txt waypoints.wpt </dev/null && rm -f Resto.TXT)

echo "corvane page benchmark, $(date -u '+%Y-%m-%d %H:%M UTC'), $(nproc) cores," \
  "$(/usr/bin/chromium --version 2>/dev/null | head -1), $points points"
echo
PAGE_DIR="$page_dir" NATIVE="$build/corvane" ROUNDS="${ROUNDS:-5}" \
  FILES="$work/records.txt $work/waypoints.wpt" node "$root/bench/web.mjs"

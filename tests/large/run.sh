#!/usr/bin/env bash
# Runs the large-file and load tests against the program of a build.
#
#   bash tests/large/run.sh [BUILD] [gtest options...]
#
# BUILD defaults to "build". The files are made at run time in a scratch
# folder under $TMPDIR (about 5 GB at most) and removed as each test ends.
set -euo pipefail
cd "$(dirname "$0")/../.."

build="${1:-build}"
shift || true
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build "$build" -j"${JOBS:-2}" --target corvane corvane_large_tests
"$build/tests/large/corvane_large_tests" "$@"

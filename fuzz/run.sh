#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for SECONDS.
#
#   bash fuzz/run.sh [SECONDS] [TARGET...]
#
# SECONDS defaults to 60; the targets default to all of them, run one after
# the other. New inputs collect in $FUZZ_BUILD/corpus/<target> (the
# committed seeds in fuzz/corpus/<target> are only read); a crash is saved
# as $FUZZ_BUILD/artifacts/<target>-crash-* and makes the script fail.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds="${1:-60}"
shift || true
build="${FUZZ_BUILD:-build-fuzz}"
all_targets=(fuzz_line_reader fuzz_fields fuzz_coords fuzz_record_line
             fuzz_waypoint_line fuzz_round_trip fuzz_scan fuzz_utf8)
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=("${all_targets[@]}")

# CMAKE_FLAGS adds CMake settings, such as -DCMAKE_COMPILE_WARNING_AS_ERROR=ON.
cmake -S . -B "$build" -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCORVANE_FUZZ=ON -DCORVANE_TESTS=OFF \
  ${CMAKE_FLAGS:-} >/dev/null
cmake --build "$build" -j"${JOBS:-2}" --target "${targets[@]}"

# The longest input a target is given. The line reader, the scan and the
# UTF-8 reading run on the fuzz build's 256-byte channel buffers, which a
# kibibyte crosses four times; longer inputs only repeat the same edges,
# more slowly.
max_len_of() {
  case "$1" in
    fuzz_line_reader | fuzz_scan | fuzz_utf8) echo 1024 ;;
    *) echo 4096 ;;
  esac
}

mkdir -p "$build/artifacts" "$build/logs"
failed=()
for target in "${targets[@]}"; do
  corpus="$build/corpus/$target"
  mkdir -p "$corpus"
  log="$build/logs/$target.log"
  echo "== $target: ${seconds}s"
  status=0
  # A target's dictionary, fuzz/<target>.dict, where it has one.
  dict=()
  [ -f "fuzz/$target.dict" ] && dict=(-dict="fuzz/$target.dict")
  "$build/fuzz/$target" "$corpus" "fuzz/corpus/$target" "${dict[@]}" \
    -max_total_time="$seconds" -max_len="$(max_len_of "$target")" -timeout=20 \
    -print_final_stats=1 -artifact_prefix="$build/artifacts/$target-" \
    >"$log" 2>&1 || status=$?
  grep -E '^#[0-9]+.*(DONE|cov:)' "$log" | tail -n 1 || true
  grep -E '^stat::number_of_executed_units' "$log" || true
  if [ "$status" -ne 0 ]; then
    echo "$target FAILED (status $status), see $log"
    grep -E 'ERROR|property broken|Test unit written' "$log" | head -n 5 || true
    failed+=("$target")
  fi
done

if [ ${#failed[@]} -gt 0 ]; then
  echo "crashes in: ${failed[*]}"
  exit 1
fi
echo "all fuzz targets ran clean"

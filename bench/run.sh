#!/usr/bin/env bash
# Times whole conversions against the I/O floor and runs the micro-benchmarks.
#
# Builds a Release build in build-bench, generates record files of 10,000 and
# 1,000,000 points (and the waypoint files that converting them gives) in a
# scratch folder, then for each size and direction times with hyperfine:
#   corvane IN OUT                                    the conversion
#   cat IN >/dev/null; cat IN >/dev/null; cat OUT > copy   the I/O floor
# (the program reads its input twice and writes its output once), in
# alternating rounds, and prints the ratio corvane / floor, lines/s, MB/s
# and the peak resident memory. The same files saved as UTF-8 (iconv) are
# timed the same way.
#
#   bash bench/run.sh            everything
#   SIZES="10000" bash bench/run.sh   only the listed sizes
#   MICRO=0 bash bench/run.sh    without the micro-benchmarks
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build-bench"
sizes=${SIZES:-"10000 1000000"}
micro=${MICRO:-1}

for tool in hyperfine /usr/bin/time cmake iconv; do
  command -v "$tool" >/dev/null || {
    echo "missing $tool: run 'make deps' first" >&2
    exit 1
  }
done

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DCORVANE_BENCH=ON \
  -DCORVANE_TESTS=OFF >/dev/null
cmake --build "$build" -j"${JOBS:-2}" >/dev/null

corvane="$build/corvane"
generate="$build/bench/corvane_generate_records"
micro_bench="$build/bench/corvane_micro_bench"

work=$(mktemp -d "${TMPDIR:-/tmp}/corvane-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"

# The first value of `key` in a hyperfine JSON export, in seconds: "mean"
# is the wall time, "user" and "system" the processor times.
value_of() {
  sed -n "s/.*\"$2\": *\([0-9.e+-]*\).*/\1/p" "$1" | head -1
}

# Peak resident memory in KiB of one run of the conversion.
peak_kib() {
  /usr/bin/time -v "$corvane" "$1" "$2" </dev/null 2>&1 >/dev/null |
    sed -n 's/.*Maximum resident set size (kbytes): *//p'
}

# Times `command` with hyperfine into the JSON export `json`; its warnings
# about noise are shown only when it fails.
time_runs() {
  local json=$1 runs=$2 warmup=$3 command=$4
  if ! hyperfine --style none --warmup "$warmup" --runs "$runs" \
    --export-json "$json" "$command" >/dev/null 2>hyperfine.log; then
    cat hyperfine.log >&2
    exit 1
  fi
}

# The mean of the numbers on standard input, one a line.
mean_of() {
  awk '{ sum += $1; n++ } END { printf "%.9f", sum / n }'
}

# Times one conversion and its floor; prints one row of the table. The
# runs alternate in `rounds` rounds of `runs` runs each, conversion then
# floor, so that the speed of a machine that drifts over the seconds of a
# measurement weighs on both alike; each figure is the mean over the rounds.
measure() {
  local label=$1 in=$2 out=$3 runs=$4 warmup=$5 rounds=$6
  local lines bytes
  lines=$(wc -l <"$in")
  bytes=$(stat -c %s "$in")
  "$corvane" "$in" "$out" </dev/null  # leaves OUT for the floor to copy
  local round
  for round in $(seq "$rounds"); do
    time_runs "run-$round.json" "$runs" "$warmup" \
      "'$corvane' '$in' '$out' </dev/null"
    time_runs "floor-$round.json" "$runs" "$warmup" \
      "cat '$in' >/dev/null; cat '$in' >/dev/null; cat '$out' >copy"
  done
  local run user system floor peak
  run=$(for round in $(seq "$rounds"); do value_of "run-$round.json" mean; done | mean_of)
  user=$(for round in $(seq "$rounds"); do value_of "run-$round.json" user; done | mean_of)
  system=$(for round in $(seq "$rounds"); do value_of "run-$round.json" system; done | mean_of)
  floor=$(for round in $(seq "$rounds"); do value_of "floor-$round.json" mean; done | mean_of)
  peak=$(peak_kib "$in" "$out")
  awk -v label="$label" -v run="$run" -v cpu="$user + $system" \
    -v floor="$floor" -v lines="$lines" -v bytes="$bytes" -v peak="$peak" '
    BEGIN {
      split(cpu, parts, " [+] ")
      printf "| %-26s | %10.2f | %9.2f | %9.2f | %5.2f | %10.0f | %6.1f | %8.2f |\n",
        label, run * 1000, parts[1] * 1000 + parts[2] * 1000, floor * 1000,
        run / floor, lines / run, bytes / run / 1e6, peak / 1024
    }'
  rm -f copy run-*.json floor-*.json
}

echo "corvane whole-run benchmark, $(date -u +%Y-%m-%d), $(nproc) cores," \
  "$(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -1)"
echo
echo "| run                        | corvane ms |    cpu ms |  floor ms | ratio |    lines/s |   MB/s | peak MiB |"
echo "|----------------------------|-----------:|----------:|----------:|------:|-----------:|-------:|---------:|"
for points in $sizes; do
  "$generate" "$points" 20031212 "records-$points.txt"
  "$corvane" "records-$points.txt" "waypoints-$points.wpt" </dev/null
  if [ "$points" -le 100000 ]; then
    runs=10 warmup=3 rounds=3
  else
    runs=3 warmup=1 rounds=4
  fi
  measure "$points records->waypoints" "records-$points.txt" out.wpt \
    "$runs" "$warmup" "$rounds"
  measure "$points waypoints->records" "waypoints-$points.wpt" out.txt \
    "$runs" "$warmup" "$rounds"
  # The same waypoints in another datum: every point is moved to WGS 84.
  sed '2s/^WGS 84/European 1950/' "waypoints-$points.wpt" >"ed50-$points.wpt"
  measure "$points ED50 wpts->records" "ed50-$points.wpt" out.txt \
    "$runs" "$warmup" "$rounds"
  # The same files saved as UTF-8, as today's text editors save them.
  iconv -f WINDOWS-1252 -t UTF-8 "records-$points.txt" >"utf8-$points.txt"
  iconv -f WINDOWS-1252 -t UTF-8 "waypoints-$points.wpt" >"utf8-$points.wpt"
  measure "$points UTF-8 recs->wpts" "utf8-$points.txt" out.wpt \
    "$runs" "$warmup" "$rounds"
  measure "$points UTF-8 wpts->recs" "utf8-$points.wpt" out.txt \
    "$runs" "$warmup" "$rounds"
  rm -f out.wpt out.txt Resto.TXT
done
echo
echo "corvane ms and floor ms are mean wall times, ratio = corvane / floor;"
echo "cpu ms is the conversion's user + system time. lines/s and MB/s count the"
echo "input. The floor reads the input twice and writes the output once, as a"
echo "conversion does; peak MiB is the maximum resident set size of one run."

if [ "$micro" = 1 ]; then
  echo
  "$micro_bench" --benchmark_min_time=0.2
fi

#!/usr/bin/env bash
# Converts the example both ways with a POSIX build of corvane and with a
# cross-compiled one (run through the command given in front of it, such
# as Wine), and compares the files written, the console output and the
# exit statuses byte for byte.
#
#   tests/same_bytes.sh EXAMPLE POSIX_PROGRAM [RUNNER...] OTHER_PROGRAM
set -euo pipefail
example=$(realpath "$1")
posix=$(realpath "$2")
shift 2
other=("$@")
other[-1]=$(realpath "${other[-1]}")

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Converts the example there and back in folder $1 with the command after.
convert() {
  local folder=$1
  shift
  mkdir -p "$folder"
  cp "$example" "$folder/puntos.txt"
  cd "$folder"
  local status=0
  "$@" puntos.txt puntos.wpt </dev/null >console.txt || status=$?
  echo "$status" >status.txt
  status=0
  "$@" puntos.wpt vuelta.txt </dev/null >>console.txt || status=$?
  echo "$status" >>status.txt
  cd - >/dev/null
}
convert "$work/posix" "$posix"
convert "$work/other" "${other[@]}"

failed=0
for f in puntos.wpt Resto.TXT vuelta.txt console.txt status.txt; do
  cmp "$work/posix/$f" "$work/other/$f" || failed=1
done
# Both ways converted, silently.
[ -s "$work/posix/puntos.wpt" ] && [ -s "$work/posix/Resto.TXT" ] &&
  [ -s "$work/posix/vuelta.txt" ] && [ ! -s "$work/posix/console.txt" ] &&
  [ "$(cat "$work/posix/status.txt")" = $'0\n0' ] || {
  echo "same_bytes: the POSIX program did not convert the example" >&2
  failed=1
}
exit "$failed"

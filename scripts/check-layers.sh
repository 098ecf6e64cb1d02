#!/usr/bin/env bash
# Checks that every #include "..." among app/ and general/ points where
# docs/layers.txt allows: down the map of docs/architecture.md. Prints each
# include that does not, and exits 1 if there is one.
#
#   scripts/check-layers.sh
set -euo pipefail
cd "$(dirname "$0")/.."

declare -A allowed
while IFS= read -r line; do
  line=${line%%#*}
  [[ $line == *:* ]] || continue
  module=${line%%:*}
  allowed[$module]=" $(echo ${line#*:}) "
done <docs/layers.txt

# The module of a file: its path without extension, the seam's two
# sources being the seam.
module_of() {
  local path=${1%.*}
  case $path in
    general/platform_posix | general/platform_win32) path=general/platform ;;
  esac
  echo "$path"
}

status=0
for file in app/* general/*; do
  [ -f "$file" ] || continue
  module=$(module_of "$file")
  if [ -z "${allowed[$module]+x}" ]; then
    echo "check-layers: $file: module $module is not in docs/layers.txt"
    status=1
    continue
  fi
  while IFS= read -r include; do
    target=$(module_of "$include")
    [ "$target" = "$module" ] && continue
    if [[ ${allowed[$module]} != *" $target "* ]]; then
      echo "check-layers: $file includes $include: $module may not include $target"
      status=1
    fi
  done < <(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' "$file")
done
[ $status -eq 0 ] && echo "check-layers: every include points down the map"
exit $status

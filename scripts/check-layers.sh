#!/usr/bin/env bash
# Checks the code's map: every #include "..." among app/ and general/ points
# where docs/layers.txt allows, down the map of docs/architecture.md; the
# map itself has no circle; and no file but the seam's two sources includes
# an operating system's header (any <....h> but the compiler's own vector
# intrinsics, <*intrin.h>). Prints each fault and exits 1 if there is one.
#
#   scripts/check-layers.sh [ROOT]     ROOT: the project's folder (default:
#                                      the one this script is in)
set -euo pipefail
cd "${1:-$(dirname "$0")/..}"

declare -A allowed
edges=()
while IFS= read -r line; do
  line=${line%%#*}
  [[ $line == *:* ]] || continue
  module=${line%%:*}
  allowed[$module]=" $(echo ${line#*:}) "
  for target in ${line#*:}; do edges+=("$module $target"); done
done <docs/layers.txt

status=0

# A circle in the map: tsort finds one where the modules cannot be put in
# an order with every arrow pointing down.
if [ ${#edges[@]} -gt 0 ] &&
  ! printf '%s\n' "${edges[@]}" | tsort >/dev/null 2>tsort.err; then
  echo "check-layers: docs/layers.txt has a circle:"
  sed 's/^/  /' tsort.err
  status=1
fi
rm -f tsort.err

# The module of a file: its path without extension, the seam's two
# sources being the seam, and a module's internal header the module.
module_of() {
  local path=${1%.*}
  case $path in
    general/platform_posix | general/platform_win32) path=general/platform ;;
    *_internal) path=${path%_internal} ;;
  esac
  echo "$path"
}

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
  case $file in
    general/platform_posix.cpp | general/platform_win32.cpp) continue ;;
  esac
  while IFS= read -r header; do
    case $header in
      *intrin.h) ;;
      *.h) echo "check-layers: $file includes <$header>: only the seam calls the operating system"
        status=1 ;;
    esac
  done < <(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*<\([^>]*\)>.*/\1/p' "$file")
done
[ $status -eq 0 ] && echo "check-layers: every include points down the map"
exit $status

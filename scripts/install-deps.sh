#!/usr/bin/env bash
# Installs the Debian packages that a group of tasks needs, when any is
# missing. Needs root (or sudo) only then.
#
#   scripts/install-deps.sh [group ...]
#
# Groups: build (the program alone), test, fuzz, bench, package, windows
# (the cross-compiled .exe and Wine), web (Emscripten and Chromium), checks
# (the layout and layering checks). With no group: build, test, fuzz, bench
# and package.
set -euo pipefail

declare -A group_packages=(
  [build]="cmake make g++"
  [test]="cmake make g++ libgtest-dev libgmock-dev gpsbabel groff-base man-db file time util-linux"
  [fuzz]="cmake make clang libclang-rt-14-dev"
  [bench]="cmake make g++ libbenchmark-dev hyperfine time"
  [package]="cmake make g++ libgtest-dev dpkg-dev file groff-base man-db"
  [windows]="cmake make g++-mingw-w64-x86-64-posix wine64 googletest zip unzip"
  [web]="cmake make g++ emscripten googletest chromium nodejs npm"
  [checks]="clang-format git"
)

# Packages whose command another package may bring (some Node.js packages
# carry npm, and conflict with Debian's): present when the command is.
declare -A package_commands=([nodejs]=node [npm]=npm)

groups=("$@")
[ ${#groups[@]} -gt 0 ] || groups=(build test fuzz bench package)

packages=()
for g in "${groups[@]}"; do
  [ -n "${group_packages[$g]+x}" ] || { echo "install-deps: no group '$g'" >&2; exit 2; }
  read -r -a list <<< "${group_packages[$g]}"
  packages+=("${list[@]}")
done

missing=()
for p in $(printf '%s\n' "${packages[@]}" | sort -u); do
  if [ -n "${package_commands[$p]+x}" ] &&
     command -v "${package_commands[$p]}" >/dev/null; then
    continue
  fi
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" \
    || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "installing: ${missing[*]}"
sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
export DEBIAN_FRONTEND=noninteractive
# Another installation may hold the package lock for a while: wait for it.
apt_get=("${sudo_cmd[@]}" apt-get -o DPkg::Lock::Timeout=900)
"${apt_get[@]}" update -qq
"${apt_get[@]}" install -y -qq --no-install-recommends "${missing[@]}" >/dev/null

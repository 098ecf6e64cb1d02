#!/usr/bin/env bash
# A kind added to Kind does not build until every per-kind table has its
# row: on a copy of general/, a fifth kind in the enumeration alone, and
# then also named and counted in general/kind.h, each stops the compiler
# on general/records.cpp and general/waypoints.cpp, which build as they are.
#
#   bash tests/fifth_kind_test.sh PROJECT_ROOT CXX
set -euo pipefail
root=$(cd "$1" && pwd)
cxx=${2:-c++}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp -r "$root/general" "$work/"

builds() {
  "$cxx" -std=c++20 -I"$work" -fsyntax-only "$work/general/$1" 2>"$work/errors"
}

for source in records.cpp waypoints.cpp; do
  builds "$source" || { echo "FAIL: $source does not build as it is"; cat "$work/errors"; exit 1; }
done

sed -i 's/enum class Kind { kApt, kVor, kNdb, kInt };/enum class Kind { kApt, kVor, kNdb, kInt, kVfr };/' \
  "$work/general/kind.h"
grep -q kVfr "$work/general/kind.h" || { echo "FAIL: the enumeration was not found"; exit 1; }
for source in records.cpp waypoints.cpp; do
  if builds "$source"; then echo "FAIL: $source builds with a kind in Kind alone"; exit 1; fi
done
echo "ok: a kind in Kind alone does not build"

python3 - "$work/general/kind.h" <<'PY'
import sys
path = sys.argv[1]
s = open(path).read()
s = s.replace("    case Kind::kInt:\n      return true;",
              "    case Kind::kInt:\n    case Kind::kVfr:\n      return true;")
s = s.replace("kKindCount = 4;", "kKindCount = 5;")
open(path, "w").write(s)
PY
grep -q "kKindCount = 5" "$work/general/kind.h" || { echo "FAIL: the count was not found"; exit 1; }
for source in records.cpp waypoints.cpp; do
  if builds "$source"; then echo "FAIL: $source builds without the new kind's rows"; exit 1; fi
done
echo "ok: a kind named and counted but without its rows does not build"

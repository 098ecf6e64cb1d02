#!/usr/bin/env bash
# A kind added to Kind does not build until every per-kind table has its
# row, and builds once they are in. On a copy of general/, a unit that
# holds the kind tables alone (general/kind.h, general/records.h,
# general/waypoints.h) is compiled:
# - with a fifth kind in the enumeration alone: the switch that names every
#   kind stops it;
# - with the kind also named and counted: the assertion of every per-kind
#   table stops it, with its message, and nothing else does;
# - with a row for it in every table: it builds, and the report's list of
#   the kind letters (general/report.cpp) names the fifth letter, and the
#   page, put together (web/page.cmake), offers the fifth kind.
#
#   bash tests/fifth_kind_test.sh PROJECT_ROOT CXX [CMAKE]
set -euo pipefail
root=$(cd "$1" && pwd)
cxx=${2:-c++}
cmake=${3:-cmake}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp -r "$root/general" "$work/"
kMessage='a per-kind table lacks a row'

# The unit: the tables, and a program that prints the report's line for a
# waypoint without kind.
cat >"$work/tables.cpp" <<'CPP'
#include <cstdio>

#include "general/kind.h"
#include "general/records.h"
#include "general/report.h"
#include "general/waypoints.h"

int main() {
  corvane::ConversionReport report;
  report.waypoints_without_kind = 1;
  for (const std::string& line : corvane::ReportLines(report)) {
    std::printf("%s\n", line.c_str());
  }
}
CPP

syntax() {
  "$cxx" -std=c++20 -I"$work" -fsyntax-only "$work/tables.cpp" 2>"$work/errors"
}

syntax || { echo "FAIL: the kind tables do not build as they are"; cat "$work/errors"; exit 1; }
tables=$(grep -c "static_assert(IsInKindOrder(" "$work"/general/*.h | awk -F: '{n += $2} END {print n}')
[ "$tables" -ge 3 ] || { echo "FAIL: only $tables per-kind tables found"; exit 1; }

sed -i 's/enum class Kind { kApt, kVor, kNdb, kInt };/enum class Kind { kApt, kVor, kNdb, kInt, kVfr };/' \
  "$work/general/kind.h"
grep -q kVfr "$work/general/kind.h" || { echo "FAIL: the enumeration was not found"; exit 1; }
if syntax; then echo "FAIL: the tables build with a kind in Kind alone"; exit 1; fi
grep -q "kVfr.*not handled in switch\|not handled in switch.*kVfr" "$work/errors" ||
  { echo "FAIL: it is not the switch that stops a kind in Kind alone"; cat "$work/errors"; exit 1; }
echo "ok: a kind in Kind alone does not build: the switch stops it"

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
if syntax; then echo "FAIL: the tables build without the new kind's rows"; exit 1; fi
# Every error is the assertion of a table, one for each table.
errors=$(grep -c "error:" "$work/errors" || true)
asserted=$(grep "error:" "$work/errors" | grep -c "$kMessage" || true)
if [ "$asserted" -ne "$tables" ] || [ "$errors" -ne "$asserted" ]; then
  echo "FAIL: $errors errors, $asserted of them '$kMessage', for $tables tables"
  cat "$work/errors"
  exit 1
fi
echo "ok: a kind named and counted without its rows stops at '$kMessage', once per table"

python3 - "$work/general" <<'PY'
import sys
general = sys.argv[1]
rows = {
    "kind.h": ('    {Kind::kInt, \'I\', "Int"},\n',
               '    {Kind::kVfr, \'F\', "Vfr"},\n'),
    "records.h": ('    {Kind::kInt, "INT", 5, 5, 6, false, false, {}},\n',
                  '    {Kind::kVfr, "VFR", 4, 7, 8, true, true, kAltPlaceholder},\n'),
    "waypoints.h": ('    {Kind::kInt, "|I*|", ",,70,1,4,65535,8388736,", 1, false},\n',
                    '    {Kind::kVfr, "|F*|", ",,0,1,4,0,65535,", 6, true},\n'),
}
for name, (last, new) in rows.items():
    path = general + "/" + name
    s = open(path).read()
    if last not in s:
        sys.exit("FAIL: the last row of " + name + " was not found")
    open(path, "w").write(s.replace(last, last + new))
PY
"$cxx" -std=c++20 -I"$work" "$work/tables.cpp" "$work/general/report.cpp" \
  -o "$work/tables" 2>"$work/errors" ||
  { echo "FAIL: the tables do not build with the new kind's rows"; cat "$work/errors"; exit 1; }
line=$("$work/tables")
case "$line" in
  *"(A, V, N, I o F)"*) ;;
  *) echo "FAIL: the report's list does not name the fifth kind: $line"; exit 1 ;;
esac
echo "ok: with its rows the fifth kind builds, and the report names its letter"

echo "the module" >"$work/module.js"
"$cmake" -DSOURCE="$root/web" -DKINDS="$work/general/kind.h" \
  -DMODULE="$work/module.js" -DOUTPUT="$work/index.html" -P "$root/web/page.cmake"
grep -q '<option value="F">Vfr</option>' "$work/index.html" ||
  { echo "FAIL: the page does not offer the fifth kind"; grep option "$work/index.html"; exit 1; }
echo "ok: the page put together offers the fifth kind"

#!/usr/bin/env bash
# Makes general/datum_table.inc, the datums that corvane understands, from
# the shared datum data file (tab-separated; its header comment says what
# each column holds).
#
#   scripts/make-datum-table.sh [TSV]           writes the table in place
#   scripts/make-datum-table.sh --check [TSV]   exits 1 when the table in
#       place differs from what TSV gives, 77 when there is no TSV
#
# TSV defaults to ../shared/data/datums.tsv beside the project. The table is
# kept in the repository so that every build (Windows, WebAssembly, a
# source package) has it without the data file; the check, run by ctest,
# keeps the two in step wherever the data file is there.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
check=0
if [ "${1:-}" = "--check" ]; then
  check=1
  shift
fi
tsv=${1:-"$root/../shared/data/datums.tsv"}
table="$root/general/datum_table.inc"

if [ ! -r "$tsv" ]; then
  echo "make-datum-table: no data file at $tsv" >&2
  [ "$check" -eq 1 ] && exit 77
  exit 2
fi

# The table as C++: the datum rows in the file's order, then the other
# spellings, each with the index of the datum row it names. Numbers are
# copied as written; any row that is not of the documented form stops the
# script, as do a name given twice (in any case) and a spelling of a datum
# that is not in the file.
make_table() {
  LC_ALL=C awk -F '\t' '
    function fail(why) {
      printf "make-datum-table: line %d: %s\n", FNR, why > "/dev/stderr"
      failed = 1
      exit 2
    }
    function number(text) {
      if (text !~ /^-?[0-9]+(\.[0-9]+)?$/) fail("not a number: \"" text "\"")
      return index(text, ".") ? text : text ".0"
    }
    function quoted(text) {
      if (text !~ /^[ -~]+$/ || text ~ /["\\]/) fail("name not plain ASCII: \"" text "\"")
      return "\"" text "\""
    }
    function remember(name) {
      if (tolower(name) in seen) fail("name given twice: \"" name "\"")
      seen[tolower(name)] = 1
    }
    BEGIN { datums = 0; aliases = 0 }
    /^#/ { next }
    NR == FNR && !header_read {
      if ($0 != "kind\tname\tellipsoid\ta\tinv_f\tdx\tdy\tdz\talias_of") fail("unexpected header")
      header_read = 1
      next
    }
    NR == FNR {
      if (NF != 9) fail("expected 9 fields, found " NF)
      if ($1 == "datum") {
        remember($2)
        index_of[$2] = datums
        rows[datums++] = sprintf("    {%s, %s, %s, %s, %s, %s},", quoted($2), \
          number($4), number($5), number($6), number($7), number($8))
      } else if ($1 == "alias") {
        remember($2)
        alias_name[aliases] = $2
        alias_of[aliases++] = $9
      } else {
        fail("unknown kind \"" $1 "\"")
      }
      next
    }
    END {
      if (failed) exit 2
      if (datums == 0) fail("no datum")
      print "// Made by scripts/make-datum-table.sh from the datum data file: edit"
      print "// that file and run the script rather than changing this one."
      print "// Included by general/datums.cpp alone."
      print ""
      print "// Each datum: its name, the semi-major axis (m) and inverse flattening"
      print "// of its ellipsoid, and its shift to WGS 84 (dx, dy, dz in m)."
      print "constexpr Datum kDatums[] = {"
      for (i = 0; i < datums; i++) print rows[i]
      print "};"
      print ""
      print "// Other spellings, each with the index in kDatums of the datum it names."
      print "constexpr DatumSpelling kSpellings[] = {"
      for (i = 0; i < aliases; i++) {
        if (!(alias_of[i] in index_of)) fail("\"" alias_name[i] "\" names no datum: \"" alias_of[i] "\"")
        printf "    {%s, %d},\n", quoted(alias_name[i]), index_of[alias_of[i]]
      }
      print "};"
    }
  ' "$tsv"
}

made=$(make_table)
if [ "$check" -eq 1 ]; then
  if [ "$made" != "$(cat "$table")" ]; then
    echo "make-datum-table: $table differs from what $tsv gives;" \
      "run scripts/make-datum-table.sh" >&2
    diff <(printf '%s\n' "$made") "$table" >&2 || true
    exit 1
  fi
  exit 0
fi
printf '%s\n' "$made" >"$table"

#!/usr/bin/env bash
# Makes general/datum_table.inc, the datums that corvane understands, and
# their list in the manual page (between the lines ".\" datums begin" and
# ".\" datums end" of man/corvane.1) from the datum data file
# (tab-separated; its header comment says what each column holds).
#
#   scripts/make-datum-table.sh [TSV]           writes both in place
#   scripts/make-datum-table.sh --check [TSV]   exits 1 when either differs
#       from what TSV gives
#   scripts/make-datum-table.sh --check-reference [REF]
#       exits 1 when data/datums.tsv differs from REF, 77 when there is no
#       REF
#
# TSV defaults to data/datums.tsv, the project's copy of the reference
# table that the workplace keeps beside the project
# (../shared/data/datums.tsv, the default REF). When the reference changes:
# copy it over data/datums.tsv and run this script. The generated table is
# kept in the repository so that every build (Windows, WebAssembly, a
# source package) has it without running the script; both checks run in
# ctest.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
check=0
if [ "${1:-}" = "--check-reference" ]; then
  ref=${2:-"$root/../shared/data/datums.tsv"}
  if [ ! -r "$ref" ]; then
    echo "make-datum-table: no reference data file at $ref" >&2
    exit 77
  fi
  if ! cmp -s "$ref" "$root/data/datums.tsv"; then
    echo "make-datum-table: data/datums.tsv differs from $ref; copy it" \
      "over data/datums.tsv and run scripts/make-datum-table.sh" >&2
    diff "$ref" "$root/data/datums.tsv" >&2 || true
    exit 1
  fi
  exit 0
fi
if [ "${1:-}" = "--check" ]; then
  check=1
  shift
fi
tsv=${1:-"$root/data/datums.tsv"}
table="$root/general/datum_table.inc"
man="$root/man/corvane.1"

if [ ! -r "$tsv" ]; then
  echo "make-datum-table: no data file at $tsv" >&2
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
      print "// Included by general/datums.cpp, and by the datum tests to go through it."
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

# The manual page's list: the datums, one a line, then their other
# spellings, each with the datum it names; roff fills them into paragraphs.
make_list() {
  LC_ALL=C awk -F '\t' '
    # A name is never broken across lines: its blanks are unbreakable, and
    # the list is neither hyphenated nor justified.
    function whole(name) {
      gsub(/ /, "\\~", name)
      return name
    }
    BEGIN { n = 0; m = 0 }
    /^#/ || /^kind\t/ { next }
    $1 == "datum" { datums[n++] = whole($2) }
    $1 == "alias" { spellings[m++] = whole($2) " for " whole($9) }
    END {
      print ".PP"
      print ".nh"
      print ".na"
      for (i = 0; i < n; i++) print datums[i] (i < n - 1 ? "," : ".")
      print ".PP"
      print "Other spellings, each with the datum it names:"
      for (i = 0; i < m; i++) print spellings[i] (i < m - 1 ? "," : ".")
      print ".ad"
      print ".hy"
    }
  ' "$tsv"
}

# The manual page with `list` between its two marker lines.
man_with_list() {
  local list=$1
  LC_ALL=C awk -v list="$list" '
    $0 == ".\\\" datums end" { inside = 0 }
    !inside { print }
    $0 == ".\\\" datums begin" { inside = 1; found = 1; print list }
    END { if (!found) { print "make-datum-table: no datum list in the manual page" > "/dev/stderr"; exit 2 } }
  ' "$man"
}

made=$(make_table)
made_man=$(man_with_list "$(make_list)")
if [ "$check" -eq 1 ]; then
  status=0
  if [ "$made" != "$(cat "$table")" ]; then
    echo "make-datum-table: $table differs from what $tsv gives;" \
      "run scripts/make-datum-table.sh" >&2
    diff <(printf '%s\n' "$made") "$table" >&2 || true
    status=1
  fi
  if [ "$made_man" != "$(cat "$man")" ]; then
    echo "make-datum-table: the datum list of $man differs from what $tsv" \
      "gives; run scripts/make-datum-table.sh" >&2
    diff <(printf '%s\n' "$made_man") "$man" >&2 || true
    status=1
  fi
  exit "$status"
fi
printf '%s\n' "$made" >"$table"
printf '%s\n' "$made_man" >"$man"

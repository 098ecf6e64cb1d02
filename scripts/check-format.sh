#!/usr/bin/env bash
# Checks that the C++ sources are laid out as clang-format lays them out
# (.clang-format: Google's style): prints each file that is not, with what
# would change, and exits 1 if there is one. Left out: the generated datum
# table, as its script writes it, and tests/web/, whose C++ carries
# JavaScript that clang-format would break.
#
#   scripts/check-format.sh
set -euo pipefail
cd "$(dirname "$0")/.."
mapfile -t files < <(git ls-files -- '*.cpp' '*.h' |
  grep -E '^(app|general|tests|fuzz|bench)/' | grep -v '^tests/web/')
status=0
for file in "${files[@]}"; do
  if ! clang-format --dry-run --Werror "$file" 2>/tmp/check-format.$$; then
    head -n 20 /tmp/check-format.$$
    status=1
  fi
done
rm -f /tmp/check-format.$$
if [ $status -eq 0 ]; then
  echo "check-format: ${#files[@]} files laid out as clang-format lays them out"
else
  echo "check-format: run clang-format -i on the files above" >&2
fi
exit $status

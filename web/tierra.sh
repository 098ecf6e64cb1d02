#!/usr/bin/env bash
# Makes web/tierra.txt, the land that the page's map draws (web/tierra.mjs
# says how), from the world-atlas package's Natural Earth data read with
# topojson-client, both installed from npm into a scratch folder, pinned, so
# that the same versions give the same file. The file is kept in the
# repository: the page is built without the network, and a change of the
# land is a reviewed change of that file.
#
#   bash web/tierra.sh
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)

packages="world-atlas@2.0.2 topojson-client@3.1.0"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
echo "installing $packages"
# shellcheck disable=SC2086
npm install --no-save --no-package-lock --no-audit --no-fund \
  --prefix "$scratch" $packages >/dev/null
cp "$here/tierra.mjs" "$scratch/"
node "$scratch/tierra.mjs" "$scratch/node_modules/world-atlas/land-110m.json" \
  "$here/tierra.txt"
echo "wrote $here/tierra.txt ($(wc -c <"$here/tierra.txt") bytes)"

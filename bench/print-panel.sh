#!/usr/bin/env bash
# The print panel with the benchmark novel in the desktop program; see print-panel.mjs.
set -euo pipefail
cd "$(dirname "$0")/.."
export TS_BUILD="${TS_BUILD:-$PWD/build}"
[ -x "$TS_BUILD/host/tessalind" ] || { echo "print-panel: no desktop program in $TS_BUILD, skipped"; exit 0; }
node bench/print-panel.mjs "$@"

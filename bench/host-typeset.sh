#!/usr/bin/env bash
# The typesetting commands from the page, next to the engine's own time; see host-typeset.mjs.
set -euo pipefail
cd "$(dirname "$0")/.."
[ -f bench/out/novel.json ] || node bench/make-manuscript.mjs
export TS_BUILD="${TS_BUILD:-$PWD/build}"
[ -x "$TS_BUILD/host/tessalind" ] || { echo "host-typeset: no desktop program in $TS_BUILD, skipped"; exit 0; }
xvfb-run -a node bench/host-typeset.mjs "$@"

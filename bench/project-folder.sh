#!/usr/bin/env bash
# Save and Open of a novel-sized project folder in the desktop program; see project-folder.mjs.
set -euo pipefail
cd "$(dirname "$0")/.."
export TS_BUILD="${TS_BUILD:-$PWD/build}"
[ -x "$TS_BUILD/host/tessalind" ] || { echo "project-folder: no desktop program in $TS_BUILD, skipped"; exit 0; }
node bench/project-folder.mjs "$@"

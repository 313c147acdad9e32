#!/usr/bin/env bash
# One long Markdown paragraph full of inline marks, imported at doubling sizes; see markdown-marks.mjs.
set -euo pipefail
cd "$(dirname "$0")/.."
[ -f interface/dist/index.html ] || (cd interface && npm run build --silent)
node bench/markdown-marks.mjs "$@"

#!/usr/bin/env bash
# Searching a novel-sized and a 150,000-word project in the built interface; see search.mjs.
set -euo pipefail
cd "$(dirname "$0")/.."
[ -f interface/dist/index.html ] || (cd interface && npm run build --silent)
node bench/search.mjs "$@"

#!/usr/bin/env bash
# The binder of a novel-sized project in the built interface: render, filter and drag; see binder.mjs.
set -euo pipefail
cd "$(dirname "$0")/.."
[ -f interface/dist/index.html ] || (cd interface && npm run build --silent)
node bench/binder.mjs "$@"

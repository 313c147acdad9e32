#!/usr/bin/env bash
# The interface at 80,000, 150,000 and 300,000 words with entries and photographs; see novel-scale.mjs.
set -euo pipefail
cd "$(dirname "$0")/.."
[ -f interface/dist/index.html ] || (cd interface && npm run build --silent)
node bench/novel-scale.mjs "$@"

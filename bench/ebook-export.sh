#!/usr/bin/env bash
# Opening the ebook view and exporting the EPUB of a novel-sized and a 150,000-word project; see ebook-export.mjs.
set -euo pipefail
cd "$(dirname "$0")/.."
[ -f interface/dist/index.html ] || (cd interface && npm run build --silent)
node bench/ebook-export.mjs "$@"

#!/usr/bin/env bash
# Compiling and exporting a novel-sized and a 150,000-word project to Markdown and Word; see compile-export.mjs.
set -euo pipefail
cd "$(dirname "$0")/.."
[ -f interface/dist/index.html ] || (cd interface && npm run build --silent)
node bench/compile-export.mjs "$@"

#!/usr/bin/env bash
# Typing in a 10,000-word scene and in a novel-sized project of the built interface; see editor-typing.mjs.
set -euo pipefail
cd "$(dirname "$0")/.."
[ -f interface/dist/index.html ] || (cd interface && npm run build --silent)
node bench/editor-typing.mjs "$@"

#!/usr/bin/env bash
# Checking the spelling of the novel-sized project, and importing the novel as Markdown and as Word; see
# spell-import.mjs.
set -euo pipefail
cd "$(dirname "$0")/.."
[ -f interface/dist/index.html ] || (cd interface && npm run build --silent)
node bench/spell-import.mjs "$@"
